// Posted-data settings of a layer: up to 20 posted variables, each a
// worksheet column whose values are written as text at the objects'
// centroids or at data coordinates, with its font and number format.
#pragma once

#include <memory>

#include "VoDivUze3/Attrib.h"

constexpr int kMaxPostVariables = 20;

struct PostVariable {
  int flags = 0;       // 0 when made from the defaults
  int column = 0;      // worksheet column posted (0-based)
  int postType = 0;    // 0 at object centroids, 1 at data coordinates
  int xColumn = 0;     // columns of the data coordinates (0-based)
  int yColumn = 0;
  int offsetType = 0;  // 0 centre ... 5 user defined
  int offsetX = 0;     // thousandths of an inch, x to the right
  int offsetY = 0;     // y upward
  FONTBUNDLE font;
  LABELFORMAT labelFormat;

  PostVariable();
  // The eight settings, the font and the label format (wrappers stay).
  void CopyFrom(const PostVariable& source);
};

class PostSettings;

// The automation object of a layer's posted data (the automation model
// makes it); the settings keep one reference.
class IPostDataAutomationObject {
 public:
  virtual void DetachSettings() = 0;
  virtual void AttachSettings(PostSettings* settings, void* layer) = 0;
  virtual void Release() = 0;

 protected:
  ~IPostDataAutomationObject() = default;
};

class PostSettings {
 public:
  explicit PostSettings(int count);
  ~PostSettings();
  PostSettings(const PostSettings&) = delete;
  PostSettings& operator=(const PostSettings&) = delete;

  int GetCount() const { return m_count; }
  PostVariable* Variables() { return m_variables.get(); }
  const PostVariable* Variables() const { return m_variables.get(); }
  // Takes the source's count and copies its variables (the settings must
  // have been created with at least as many).
  void CopyFrom(const PostSettings& source);

  // The automation object of the posted data, made on first use through the
  // factory installed with SetPostDataAutomationFactory for the layer that
  // holds these settings (null without a factory, or when it made none).
  // The settings keep the one reference that the factory hands over.
  IPostDataAutomationObject* GetAutomationObject(void* layer);

  IPostDataAutomationObject* automationObject = nullptr;

 private:
  int m_capacity;
  int m_count;
  std::unique_ptr<PostVariable[]> m_variables;
};

// Factory of posted-data automation objects (installed by the automation layer).
using PostDataAutomationFactory = IPostDataAutomationObject* (*)(PostSettings* settings, void* layer);
void SetPostDataAutomationFactory(PostDataAutomationFactory factory);

// New settings with count variables (0..20; beyond is an internal error);
// heap exhaustion throws the memory exception.
PostSettings* CreatePostSettings(int count);
void DestroyPostSettings(PostSettings* settings);
// A copy for another document, each font re-indexed into the target's font
// table; null for null settings or when the copy cannot be made.
struct MapDocStyles;
PostSettings* ClonePostSettings(const PostSettings* settings, const MapDocStyles* source,
                                MapDocStyles* target);

// Keeps the automation object of the posted data in *slot while the layer's
// settings are replaced (as MapDataAutomationScope does for the record).
class PostDataAutomationScope {
 public:
  PostDataAutomationScope(PostSettings** slot, void* layer);
  ~PostDataAutomationScope();
  PostDataAutomationScope(const PostDataAutomationScope&) = delete;
  PostDataAutomationScope& operator=(const PostDataAutomationScope&) = delete;

 private:
  PostSettings** m_slot;
  void* m_layer;
  IPostDataAutomationObject* m_kept;
};
