#include "thematic/PostSettings.h"

#include "attributes/Attributes.h"
#include "thematic/RecordBlocks.h"

PostVariable::PostVariable()
{
  InitDefaultFontBundle(&font);
  InitDefaultLabelFormat(&labelFormat);
}

void PostVariable::CopyFrom(const PostVariable& source)
{
  flags = source.flags;
  column = source.column;
  postType = source.postType;
  xColumn = source.xColumn;
  yColumn = source.yColumn;
  offsetType = source.offsetType;
  offsetX = source.offsetX;
  offsetY = source.offsetY;
  CopyFontBundle(&font, &source.font);
  CopyLabelFormat(&labelFormat, &source.labelFormat);
}

PostSettings::PostSettings(int count)
    : m_capacity(count > 0 ? count : 0),
      m_count(m_capacity),
      m_variables(new PostVariable[m_capacity > 0 ? m_capacity : 1])
{
}

PostSettings::~PostSettings()
{
  for (int i = 0; i < m_capacity; ++i) {
    ReleaseFontBundle(&m_variables[i].font);
    ReleaseLabelFormat(&m_variables[i].labelFormat);
  }
  if (automationObject) {
    IPostDataAutomationObject* object = automationObject;
    automationObject = nullptr;
    object->DetachSettings();
    object->Release();
  }
}

void PostSettings::CopyFrom(const PostSettings& source)
{
  if (this == &source)
    return;
  if (source.m_count > m_capacity) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_count = source.m_count;
  for (int i = 0; i < source.m_count; ++i)
    m_variables[i].CopyFrom(source.m_variables[i]);
}

PostSettings* CreatePostSettings(int count)
{
  if (count < 0 || count > kMaxPostVariables) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return NewRecord<PostSettings>(count);
}

void DestroyPostSettings(PostSettings* settings) { delete settings; }

PostSettings* ClonePostSettings(const PostSettings* settings, const MapDocStyles* source,
                                MapDocStyles* target)
{
  if (!settings)
    return nullptr;
  PostSettings* copy = nullptr;
  try {
    copy = CreatePostSettings(settings->GetCount());
  } catch (CMemoryException* e) {
    e->Delete();
    return nullptr;
  }
  try {
    copy->CopyFrom(*settings);
    for (int i = 0; i < copy->GetCount(); ++i)
      MergeFont(&copy->Variables()[i].font, source, target);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

namespace {
PostDataAutomationFactory g_postAutomationFactory = nullptr;
}  // namespace

void SetPostDataAutomationFactory(PostDataAutomationFactory factory) { g_postAutomationFactory = factory; }

IPostDataAutomationObject* PostSettings::GetAutomationObject(void* layer)
{
  if (!automationObject && g_postAutomationFactory)
    automationObject = g_postAutomationFactory(this, layer);
  return automationObject;
}

PostDataAutomationScope::PostDataAutomationScope(PostSettings** slot, void* layer)
    : m_slot(slot), m_layer(layer), m_kept(nullptr)
{
  if (m_slot && *m_slot) {
    m_kept = (*m_slot)->automationObject;
    (*m_slot)->automationObject = nullptr;
  }
}

PostDataAutomationScope::~PostDataAutomationScope()
{
  if (!m_kept)
    return;
  PostSettings* settings = m_slot ? *m_slot : nullptr;
  if (settings) {
    if (settings->automationObject && settings->automationObject != m_kept) {
      settings->automationObject->DetachSettings();
      settings->automationObject->Release();
    }
    settings->automationObject = m_kept;
    m_kept->AttachSettings(settings, m_layer);
  } else {
    m_kept->DetachSettings();
    m_kept->Release();
  }
}
