# cmake --graphviz (scripts/check-layers reads it): one graph of the
# libraries and what they link.
set(GRAPHVIZ_GRAPH_NAME "Loxmere")
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
