// The manual pages in dist/man list each program's options as the option table has them: the
// same names, each with the same value, and the old spelling of a renamed option named in its
// entry. A page and the table that disagree fail here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/support/run.h"
#include "tools/command_line/option_table.h"

namespace {

// An option's entry on a page: its value as written ("" for none) and its text.
struct PageEntry {
    std::string value;
    std::string text;
};

// groff's escapes as the entries use them: \- is '-', \fR \fP \fI \fB change the font.
std::string plain(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            out += '-';
            ++i;
        } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            i += 2;
        } else if (text[i] != '"') {
            out += text[i];
        }
    }
    return out;
}

// The options of a page's OPTIONS section: each ".TP" whose tag line (.B or .BI) starts with
// an option's name.
std::map<std::string, PageEntry> page_options(const std::string& page) {
    std::map<std::string, PageEntry> options;
    std::istringstream lines(page);
    bool in_options = false;
    PageEntry* entry = nullptr;
    bool tag_next = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            in_options = line == ".SH OPTIONS";
            entry = nullptr;
            continue;
        }
        if (!in_options) continue;
        if (line == ".TP") {
            tag_next = true;
            entry = nullptr;
            continue;
        }
        if (tag_next) {
            tag_next = false;
            const size_t space = line.find(' ');
            const std::string macro = line.substr(0, space);
            if ((macro == ".B" || macro == ".BI") && space != std::string::npos) {
                std::istringstream words(plain(line.substr(space + 1)));
                std::string name;
                std::string value;
                words >> name >> value;
                if (name.rfind("--", 0) == 0) {
                    entry = &options[name];
                    entry->value = value;
                }
            }
            continue;
        }
        if (entry != nullptr) entry->text += plain(line) + "\n";
    }
    return options;
}

// What differs between `page` and the table's rows of `program`, one line each; empty when
// they agree.
std::string differences(Program program, const std::string& page) {
    std::map<std::string, PageEntry> listed = page_options(page);
    std::string faults;
    for (const OptionRow& row : option_table()) {
        if (!row.taken_by(program)) continue;
        const auto entry = listed.find(row.name);
        if (entry == listed.end()) {
            faults += std::string(row.name) + ": not on the page\n";
            continue;
        }
        if (entry->second.value != row.value_name) {
            faults += std::string(row.name) + ": the page's value is '" + entry->second.value +
                      "', the table's '" + row.value_name + "'\n";
        }
        if (row.old_name != nullptr && entry->second.text.find(row.old_name) == std::string::npos) {
            faults += std::string(row.name) + ": the page does not name its old spelling " +
                      row.old_name + "\n";
        }
        listed.erase(entry);
    }
    for (const auto& [name, entry] : listed) faults += name + ": not in the table\n";
    return faults;
}

struct Page {
    Program program;
    const char* file;
};

constexpr Page PAGES[] = {
    {Program::player, "greytide.6"},
    {Program::runner, "greytide-virtual.1"},
    {Program::recorder, "greytide-capture.1"},
};

std::string page_text(const Page& page) {
    return read_text(std::string(GREYTIDE_SOURCE_DIR) + "/dist/man/" + page.file);
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

}  // namespace

TEST(ManPages, ListTheOptionsOfTheTable) {
    for (const Page& page : PAGES) {
        SCOPED_TRACE(page.file);
        const std::string text = page_text(page);
        ASSERT_FALSE(text.empty()) << "no page";
        EXPECT_EQ(differences(page.program, text), "");
    }
}

// The check finds each way a page can leave the table: a value written otherwise, an option
// missing, one the table does not have, an old spelling no longer named.
TEST(ManPages, TheCheckSeesAPageThatDisagrees) {
    const std::string runner = page_text(PAGES[1]);
    ASSERT_FALSE(runner.empty());
    std::string value = runner;
    replace(value, ".BI \\-\\-to \" TIME\"", ".BI \\-\\-to \" SECONDS\"");
    EXPECT_EQ(differences(Program::runner, value),
              "--to: the page's value is 'SECONDS', the table's 'TIME'\n");
    std::string missing = runner;
    replace(missing, ".TP\n.BI \\-\\-every \" N\"", ".PP\nEvery");
    EXPECT_EQ(differences(Program::runner, missing), "--every: not on the page\n");
    std::string extra = runner;
    replace(extra, ".TP\n.B \\-\\-help", ".TP\n.B \\-\\-fast\nFaster.\n.TP\n.B \\-\\-help");
    EXPECT_EQ(differences(Program::runner, extra), "--fast: not in the table\n");
    std::string old_name = runner;
    replace(old_name, "Also spelt\n.BR \\-\\-scenes .", "");
    EXPECT_EQ(differences(Program::runner, old_name),
              "--scene: the page does not name its old spelling --scenes\n");
    // The player's page against the recorder's rows: most options differ.
    EXPECT_NE(differences(Program::recorder, page_text(PAGES[0])), "");
}
