// Posted-data settings: creation, copies, and the automation scope.
#include <gtest/gtest.h>

#include "thematic/PostSettings.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks posted-data settings through a fake automation object that counts its detaches and
// releases and remembers the settings and layer last attached to it. The tests cover the limit on
// the number of variables, a copy field by field, a scope that carries the automation object from
// destroyed settings to their replacement, and a factory that is asked for the object once.
// Settings are destroyed by hand where the counts after destruction matter.
struct FakePostAutomation : IPostDataAutomationObject {
  int detached = 0, released = 0;
  PostSettings* settings = nullptr;
  void* layer = nullptr;
  void DetachSettings() override { ++detached; }
  void AttachSettings(PostSettings* s, void* l) override
  {
    settings = s;
    layer = l;
  }
  void Release() override { ++released; }
};

class PostSettingsTest : public ThematicFixture {};

TEST_F(PostSettingsTest, CreationAndLimits)
{
  std::unique_ptr<PostSettings> s(CreatePostSettings(20));
  EXPECT_EQ(20, s->GetCount());
  // Index 19 is the last of the 20 variables, so the defaults must reach the end of the array.
  EXPECT_EQ(0, s->Variables()[19].flags);
  EXPECT_EQ(vkc::LF_GENERAL, s->Variables()[19].labelFormat.kind);
  // 21 is one more than the count accepted above, and it is refused before any settings are
  // returned.
  EXPECT_TRUE(ThrowsInternalError([] { CreatePostSettings(21); }));
}

TEST_F(PostSettingsTest, CopyFromCopiesEverySetting)
{
  std::unique_ptr<PostSettings> a(CreatePostSettings(2));
  PostVariable& v = a->Variables()[1];
  v.flags = 1;
  v.column = 2;
  v.postType = 1;
  v.xColumn = 3;
  v.yColumn = 4;
  v.offsetType = 5;
  v.offsetX = 6;
  v.offsetY = 7;
  v.font.color = 0x0000FF;
  std::strcpy(v.labelFormat.suffix, " m");
  std::unique_ptr<PostSettings> b(CreatePostSettings(2));
  b->CopyFrom(*a);
  const PostVariable& w = b->Variables()[1];
  EXPECT_EQ(1, w.flags);
  EXPECT_EQ(2, w.column);
  EXPECT_EQ(1, w.postType);
  EXPECT_EQ(3, w.xColumn);
  EXPECT_EQ(4, w.yColumn);
  EXPECT_EQ(5, w.offsetType);
  EXPECT_EQ(6, w.offsetX);
  EXPECT_EQ(7, w.offsetY);
  EXPECT_EQ(0x0000FFu, w.font.color);
  EXPECT_STREQ(" m", w.labelFormat.suffix);
}

TEST_F(PostSettingsTest, AutomationScopeKeepsTheObject)
{
  FakePostAutomation automation;
  int layer = 0;
  PostSettings* slot = CreatePostSettings(1);
  slot->automationObject = &automation;
  {
    // The scope takes the address of the slot because the pointer in it changes before the scope
    // ends; the object then goes to the new settings.
    PostDataAutomationScope scope(&slot, &layer);
    DestroyPostSettings(slot);
    EXPECT_EQ(0, automation.released);
    slot = CreatePostSettings(3);
  }
  EXPECT_EQ(&automation, slot->automationObject);
  EXPECT_EQ(slot, automation.settings);
  EXPECT_EQ(&layer, automation.layer);
  DestroyPostSettings(slot);
  EXPECT_EQ(1, automation.detached);
  EXPECT_EQ(1, automation.released);
}

TEST_F(PostSettingsTest, AutomationFactoryMakesTheObjectOnceForTheLayer)
{
  static FakePostAutomation made;
  static int calls;
  // Statics outlive a test run, so a repeated run must start from cleared values.
  made = FakePostAutomation();
  calls = 0;
  int layer = 0;
  PostSettings* settings = CreatePostSettings(2);
  EXPECT_EQ(nullptr, settings->GetAutomationObject(&layer));  // no factory: none
  SetPostDataAutomationFactory([](PostSettings* s, void* l) -> IPostDataAutomationObject* {
    ++calls;
    made.AttachSettings(s, l);
    return &made;
  });
  EXPECT_EQ(&made, settings->GetAutomationObject(&layer));
  EXPECT_EQ(&made, settings->GetAutomationObject(&layer));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(settings, made.settings);
  EXPECT_EQ(&layer, made.layer);
  // The factory is not bound to one settings object and would stay in force for later tests.
  SetPostDataAutomationFactory(nullptr);
  DestroyPostSettings(settings);
  EXPECT_EQ(1, made.detached);
  EXPECT_EQ(1, made.released);
}

}  // namespace
