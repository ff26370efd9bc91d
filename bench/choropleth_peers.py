"""The peers of the choropleth benchmark: the same 5-class map of a
shapefile's VALUE column (classes of equal number), every area filled with
its class colour and outlined, rendered to a PNG of the size given.

usage: choropleth_peers.py qgis|mapnik file.shp width height out.png
prints the seconds from the layer's load to the PNG written (the
interpreter's start, its imports and QGIS's own start left out) and the
number of classes made."""
import os
import struct
import sys
import time

COLOURS = [(255, 255, 204), (161, 218, 180), (65, 182, 196), (44, 127, 184), (37, 52, 148)]


def qgis_map(shp, width, height, out):
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    from qgis.core import (QgsApplication, QgsClassificationQuantile, QgsGradientColorRamp,
                           QgsGraduatedSymbolRenderer, QgsMapRendererSequentialJob, QgsMapSettings,
                           QgsVectorLayer)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor
    app = QgsApplication([], True)
    app.initQgis()
    start = time.perf_counter()
    layer = QgsVectorLayer(shp, "areas", "ogr")
    renderer = QgsGraduatedSymbolRenderer("VALUE")
    renderer.setClassificationMethod(QgsClassificationQuantile())
    renderer.updateClasses(layer, 5)
    renderer.updateColorRamp(QgsGradientColorRamp(QColor(*COLOURS[0]), QColor(*COLOURS[-1])))
    layer.setRenderer(renderer)
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(width, height))
    settings.setBackgroundColor(QColor(255, 255, 255))
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    job.renderedImage().save(out, "png")
    seconds = time.perf_counter() - start
    # the application is left to the process's end (its own clean-up is
    # no part of the map)
    return seconds, len(renderer.ranges())


def dbf_column(path, name):
    """The numbers of one column of a dBASE table."""
    with open(path, "rb") as f:
        data = f.read()
    records, header, length = struct.unpack("<IHH", data[4:12])
    at, offset, width = 32, 1, None
    while data[at] != 0x0D:
        field = data[at:at + 11].split(b"\0")[0].decode()
        size = data[at + 16]
        if field == name:
            width = size
            break
        offset += size
        at += 32
    return [float(data[header + r * length + offset:header + r * length + offset + width] or 0)
            for r in range(records)]


def mapnik_map(shp, width, height, out):
    import mapnik
    start = time.perf_counter()
    values = sorted(dbf_column(shp[:-4] + ".dbf", "VALUE"))
    per = len(values) / 5.0
    limits = [values[min(len(values) - 1, int(round(per * k)) - 1)] for k in range(1, 6)]
    style = mapnik.Style()
    low = None
    for k, limit in enumerate(limits):
        rule = mapnik.Rule()
        rule.filter = mapnik.Expression(("[VALUE] <= %r" % limit) if low is None else
                                        ("[VALUE] > %r and [VALUE] <= %r" % (low, limit)))
        fill = mapnik.PolygonSymbolizer()
        fill.fill = mapnik.Color(*COLOURS[k])
        rule.symbols.append(fill)
        line = mapnik.LineSymbolizer()
        line.stroke = mapnik.Color(0, 0, 0)
        line.stroke_width = 0.5
        rule.symbols.append(line)
        style.rules.append(rule)
        low = limit
    m = mapnik.Map(width, height)
    m.background = mapnik.Color(255, 255, 255)
    m.append_style("classes", style)
    layer = mapnik.Layer("areas")
    layer.datasource = mapnik.Shapefile(file=shp)
    layer.styles.append("classes")
    m.layers.append(layer)
    m.zoom_all()
    mapnik.render_to_file(m, out, "png")
    return time.perf_counter() - start, len(limits)


def main():
    mode, shp = sys.argv[1], sys.argv[2]
    width, height, out = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    seconds, classes = (qgis_map if mode == "qgis" else mapnik_map)(shp, width, height, out)
    print(seconds, classes, flush=True)
    os._exit(0)


main()
