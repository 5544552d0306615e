#include "state/UserSettings.h"

#include "state/EditorSize.h"
#include "state/SafeXml.h"

namespace truko
{
namespace
{
    constexpr const char* rootTag = "TRUKOSettings";
    constexpr const char* editorSizeAttribute = "editorSize";
    constexpr juce::int64 maxFileBytes = 64 * 1024;
}

int UserSettings::editorSize() const
{
    if (! file.existsAsFile())
        return EditorSize::standard;
    const auto xml = readXmlFile (file, maxFileBytes);
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return EditorSize::standard;
    const auto text = xml->getStringAttribute (editorSizeAttribute).trim();
    const auto percent = text.getIntValue();
    return text.containsOnly ("0123456789") && EditorSize::isChoice (percent) ? percent : EditorSize::standard;
}

bool UserSettings::setEditorSize (int percent)
{
    if (! EditorSize::isChoice (percent))
        return false;

    // Whatever else a newer version wrote there is kept.
    auto xml = file.existsAsFile() ? readXmlFile (file, maxFileBytes) : nullptr;
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        xml = std::make_unique<juce::XmlElement> (rootTag);
    xml->setAttribute (editorSizeAttribute, percent);

    // A folder of that name is never replaced (on Windows the replace would take it, contents
    // and all).
    if (file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    juce::XmlElement::TextFormat format;
    return xml->writeTo (temp.getFile(), format) && temp.overwriteTargetFileWithTemporary();
}
} // namespace truko
