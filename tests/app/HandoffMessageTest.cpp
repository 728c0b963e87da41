// The message a later start sends the running copy: what is taken, what is
// refused whole, and how command-line words become absolute file names.
#include "app/HandoffMessage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace orbisk {
namespace {

using namespace std::string_literals;

// Builds a message by hand: the header "orbisk-files 1 <count>\n", each name followed by a NUL,
// then after. The count is text so malformed counts can be built, and Message("2", {"/a", "/b"})
// gives "orbisk-files 1 2\n/a\0/b\0".
std::string Message(const std::string& count, const std::vector<std::string>& names, const std::string& after = "") {
    std::string message = "orbisk-files 1 " + count + "\n";
    for (const std::string& name : names) message += name + '\0';
    return message + after;
}

// Gives distinct absolute names of a set length: Names(2, 6) gives "/0/xxx" and "/1/xxx".
std::vector<std::string> Names(size_t count, size_t length) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name = "/" + std::to_string(i) + "/";
        name.resize(length, 'x');
        names.push_back(name);
    }
    return names;
}

TEST(HandoffMessage, AnyBytesOfANameTravelAsTheyAre) {
    const std::vector<std::string> files = {
        "/home/u/a.mp4",
        "/home/u/\xE9t\xE9 caf\xC3\xA9.mkv",  // Latin-1 and UTF-8 in one name
        "/home/u/line\nbreak and \x01 control.avi",
        "/home/u/a.mp4",  // the same file twice is two rows, as in a drop
    };
    const std::optional<std::string> message = EncodeHandoff(files);
    ASSERT_TRUE(message);
    // Seventeen bytes is exactly the header for four names.
    EXPECT_EQ(message->substr(0, 17), "orbisk-files 1 4\n");
    EXPECT_EQ(DecodeHandoff(*message), files);
}

TEST(HandoffMessage, OnlyAWholeWellFormedMessageIsTaken) {
    // "/" + longest.substr(1) is exactly kHandoffMaxNameBytes long and is taken; "/" + longest is
    // one byte over and is refused. The s suffix keeps embedded NULs in literals, and an extra
    // trailing NUL reads as an empty name beyond the count.
    const std::string longest(kHandoffMaxNameBytes, 'n');
    const struct {
        const char* what;
        std::string message;
        std::optional<std::vector<std::string>> files;
    } cases[] = {
        {"good", Message("2", {"/a.mp4", "/b c.mkv"}), std::vector<std::string>{"/a.mp4", "/b c.mkv"}},
        {"longest name", Message("1", {"/" + longest.substr(1)}), std::vector<std::string>{"/" + longest.substr(1)}},
        {"nothing", "", std::nullopt},
        {"other program", "GET / HTTP/1.1\r\n\r\n", std::nullopt},
        {"other version", "orbisk-files 2 1\n/a\0"s, std::nullopt},
        {"magic in capitals", "ORBISK-FILES 1 1\n/a\0"s, std::nullopt},
        {"no line end", "orbisk-files 1 1", std::nullopt},
        {"no names", Message("0", {}), std::nullopt},
        {"count with sign", Message("+1", {"/a"}), std::nullopt},
        {"count with leading zero", Message("01", {"/a"}), std::nullopt},
        {"count with blank", Message("1 ", {"/a"}), std::nullopt},
        {"count in hex", Message("0x1", {"/a"}), std::nullopt},
        {"count beyond any number", Message("99999999999999999999", {"/a"}), std::nullopt},
        {"fewer names than counted", Message("2", {"/a"}), std::nullopt},
        {"more names than counted", Message("1", {"/a", "/b"}), std::nullopt},
        {"relative name", Message("1", {"a.mp4"}), std::nullopt},
        {"relative among good", Message("3", {"/a", "./b", "/c"}), std::nullopt},
        {"empty name", Message("2", {"/a", ""}), std::nullopt},
        {"name without its end", "orbisk-files 1 1\n/a.mp4"s, std::nullopt},
        {"junk after the names", Message("1", {"/a"}, "junk"), std::nullopt},
        {"junk NUL after the names", Message("1", {"/a"}, "\0"s), std::nullopt},
        {"name too long", Message("1", {"/" + longest}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeHandoff(c.message), c.files) << c.what;
}

TEST(HandoffMessage, BoundsOnNamesAndSize) {
    // As many names as allowed, then one more.
    const std::vector<std::string> most = Names(kHandoffMaxFiles, 8);
    ASSERT_TRUE(EncodeHandoff(most));
    EXPECT_EQ(DecodeHandoff(*EncodeHandoff(most)), most);
    std::vector<std::string> tooMany = most;
    tooMany.push_back("/one-more");
    EXPECT_FALSE(EncodeHandoff(tooMany));
    // Decoding refuses one name over the limit too, even in an otherwise well-formed message.
    EXPECT_FALSE(DecodeHandoff(Message(std::to_string(tooMany.size()), tooMany)));

    // Long names: within the size bound, then beyond it.
    const std::vector<std::string> large = Names(1000, kHandoffMaxNameBytes);  // about 4.1 MB
    ASSERT_TRUE(EncodeHandoff(large));
    EXPECT_EQ(DecodeHandoff(*EncodeHandoff(large))->size(), 1000u);
    // 1030 names of the longest length go past the byte bound, so both encoding and decoding
    // refuse them.
    const std::vector<std::string> tooLarge = Names(1030, kHandoffMaxNameBytes);
    EXPECT_FALSE(EncodeHandoff(tooLarge));
    EXPECT_FALSE(DecodeHandoff(Message("1030", tooLarge)));
}

TEST(HandoffMessage, NamesTheRunningCopyWouldRefuseAreNeverSent) {
    const std::vector<std::vector<std::string>> refused = {
        {}, {"relative.mp4"}, {"/a", ""}, {"/a\0b"s}, {"/" + std::string(kHandoffMaxNameBytes, 'n')},
    };
    for (const auto& files : refused) EXPECT_FALSE(EncodeHandoff(files)) << files.size();
}

TEST(HandoffMessage, CommandLineWordsBecomeAbsoluteNames) {
    const struct {
        std::vector<std::string> words;
        std::string folder;
        std::vector<std::string> files;
    } cases[] = {
        {{"a.mp4", "sub/b.mkv"}, "/home/u", {"/home/u/a.mp4", "/home/u/sub/b.mkv"}},
        {{"./a.mp4", ".//sub/./b.mkv"}, "/home/u/", {"/home/u/a.mp4", "/home/u/sub/b.mkv"}},
        // ".." stays: the folder before it may be a link that leads elsewhere.
        {{"../x/a.mp4"}, "/home/u", {"/home/u/../x/a.mp4"}},
        {{"/v//clips/./a.mp4", "b.mp4"}, "/", {"/v/clips/a.mp4", "/b.mp4"}},
        {{"\xE9t\xE9.mp4"}, "/home/\xFF", {"/home/\xFF/\xE9t\xE9.mp4"}},
        {{"", "a.mp4"}, "/w", {"/w/a.mp4"}},
        // No working folder: relative names cannot be found, absolute ones can.
        {{"a.mp4", "/v/b.mp4"}, "", {"/v/b.mp4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsoluteFileNames(c.words, c.folder), c.files) << c.folder;
}

TEST(HandoffMessage, WorkingFolderIsThisProcesssOne) {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    // The expected folder comes straight from getcwd.
    EXPECT_EQ(WorkingFolder(), std::string(buffer));
}

}  // namespace
}  // namespace orbisk
