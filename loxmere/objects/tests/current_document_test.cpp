// The current object document is the current document seen as an object
// document, whatever kinds of document come and go in turn, and wherever the
// object-document part sits in each kind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/tests/undo_test_support.h"
#include "core/ProgramContext.h"
#include "objects/ObjectDocument.h"

namespace {

// Map documents of the tests, with and without an object-document part.
class PlainDoc : public CPlotDoc {};
class ObjectDocFirst : public CObjectDocument, public CPlotDoc {};
class ObjectDocSecond : public CPlotDoc, public CObjectDocument {
 public:
  double padding[3] = {};
};
class DerivedObjectDoc : public ObjectDocSecond {
 public:
  int more = 0;
};

TEST(CurrentObjectDocument, IsTheCastOfEachCurrentDocumentInTurn)
{
  std::vector<std::unique_ptr<CPlotDoc>> docs;
  docs.emplace_back(new PlainDoc);
  docs.emplace_back(new ObjectDocFirst);
  docs.emplace_back(new ObjectDocSecond);
  docs.emplace_back(new DerivedObjectDoc);
  docs.emplace_back(new ObjectDocSecond);
  docs.emplace_back(new PlainDoc);
  const int order[] = {0, 1, 1, 2, 3, 2, 4, 0, 5, 3, 1, 4, 4, 0};
  int objectDocs = 0;
  for (int i : order) {
    CurrentDocScope scope(docs[i].get(), nullptr);
    CObjectDocument* expected = dynamic_cast<CObjectDocument*>(docs[i].get());
    EXPECT_EQ(GetCurrentObjectDocument(), expected) << "document " << i;
    EXPECT_EQ(GetCurrentObjectDocument(), expected) << "document " << i << ", asked again";
    objectDocs += expected != nullptr;
  }
  EXPECT_EQ(objectDocs, 10);
  CurrentDocScope none(nullptr, nullptr);
  EXPECT_EQ(GetCurrentObjectDocument(), nullptr);
  EXPECT_EQ(&CurrentObjectDocumentOrDefault(), &GetDefaultObjectDocument());
}

}  // namespace
