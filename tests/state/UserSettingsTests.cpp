// The user's settings file: what it reads back from whatever lies there, and writes that
// never leave half a file.

#include <gtest/gtest.h>

#include "state/UserSettings.h"

namespace
{
struct UserSettingsFile : ::testing::Test
{
    UserSettingsFile() { folder.createDirectory(); }
    ~UserSettingsFile() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("truko-settings", "", false);
    juce::File file = folder.getChildFile ("Settings.xml");
};
} // namespace

TEST_F (UserSettingsFile, ReadsASizeOnlyWhenItIsOneOfTheChoices)
{
    struct Case { const char* contents; int size; };
    const Case cases[] = {
        { R"(<TRUKOSettings editorSize="150"/>)", 150 },
        { R"(<?xml version="1.0" encoding="UTF-8"?><TRUKOSettings editorSize=" 200 " future="kept"/>)", 200 },
        { R"(<TRUKOSettings editorSize="150abc"/>)", 100 },
        { R"(<TRUKOSettings editorSize="300"/>)", 100 },
        { R"(<TRUKOSettings editorSize="-125"/>)", 100 },
        { R"(<TRUKOSettings editorSize="1.5e2"/>)", 100 },
        { R"(<TRUKOSettings/>)", 100 },
        { R"(<OtherSettings editorSize="150"/>)", 100 },
        { R"(<TRUKOSettings editorSize="150">)", 100 },
        { "not xml at all", 100 },
        { "", 100 },
    };
    EXPECT_EQ (truko::UserSettings (file).editorSize(), 100); // no file yet
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.contents));
        EXPECT_EQ (truko::UserSettings (file).editorSize(), c.size) << c.contents;
    }

    // A file too large to be ours is not read at all.
    ASSERT_TRUE (file.replaceWithText (R"(<TRUKOSettings editorSize="150" padding=")" + juce::String::repeatedString ("x", 100000) + "\"/>"));
    EXPECT_EQ (truko::UserSettings (file).editorSize(), 100);
}

TEST_F (UserSettingsFile, WritesKeepWhatElseIsThereAndFailWithoutHarm)
{
    truko::UserSettings settings (file);
    EXPECT_FALSE (settings.setEditorSize (110)); // not a choice
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (file.replaceWithText (R"(<TRUKOSettings editorSize="150" future="kept"/>)"));
    ASSERT_TRUE (settings.setEditorSize (175));
    EXPECT_EQ (settings.editorSize(), 175);
    EXPECT_TRUE (file.loadFileAsString().contains ("future=\"kept\""));

    // Over a damaged file: replaced whole.
    ASSERT_TRUE (file.replaceWithText ("<TRUKOSettings editorSize="));
    ASSERT_TRUE (settings.setEditorSize (125));
    EXPECT_EQ (settings.editorSize(), 125);

    // Where the file cannot be: its folder is a file, or its name a folder. Nothing is lost.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    EXPECT_FALSE (truko::UserSettings (blocker.getChildFile ("Settings.xml")).setEditorSize (150));
    EXPECT_EQ (blocker.loadFileAsString(), "a file");
    const auto folderInTheWay = folder.getChildFile ("In The Way.xml");
    ASSERT_TRUE (folderInTheWay.getChildFile ("inside.txt").create());
    EXPECT_FALSE (truko::UserSettings (folderInTheWay).setEditorSize (150));
    EXPECT_TRUE (folderInTheWay.getChildFile ("inside.txt").existsAsFile());
    EXPECT_EQ (truko::UserSettings (folderInTheWay).editorSize(), 100);
}
