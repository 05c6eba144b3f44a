// A module told to refuse some commands: those are answered "ERR" and change
// nothing, commands that merely look alike (MD and MDBS, ADR and AADR) and
// queries go on as before.
#include <gtest/gtest.h>

#include <algorithm>

#include "module.hpp"
#include "test_support.hpp"

namespace kt730sim {
namespace {

using test::textThenBytes;

// One command per keyword; the keyword must be spelled as it appears in commandKeywords(), since
// both tests below compare against that table.
struct KeywordCase {
    std::string keyword;
    Bytes command;  // valid, and changes the default state
};

// The next test fails for any commandKeywords() entry without a case here, so a new command
// keyword needs a line added here. CAMD and WCAD carry raw bytes after their text.
const std::vector<KeywordCase> kKeywordCases = {
    {"BA1", toBytes("QQS#BA1:42#")},
    {"BA2", toBytes("QQS#BA2:71#")},
    {"ADR", toBytes("QQS#ADR:017#")},
    {"MD", toBytes("QQS#MD:3#")},
    {"XY1", toBytes("QQS#XY1:1#")},
    {"XY2", toBytes("QQS#XY2:5#")},
    {"JTM", toBytes("QQS#JTM:123#")},
    {"AADR", toBytes("QQS#AADR:40001#")},
    {"BADR", toBytes("QQS#BADR:00002#")},
    {"RESET", toBytes("QQS#RESET#")},
    {"YB", toBytes("QQS#YB:1#")},
    {"HART", toBytes("QQS#HART3:1,0,07,8,120#")},
    {"DFOT", toBytes("QQS#DFOT2:13424#")},
    {"CAMD", textThenBytes("QQS#CAMD41:1<02,", {0x01, 0x03})},
    {"MDBS", toBytes("QQS#MDBS1:5,1051,2090,2130,2170#")},
    {"FMW", toBytes("QQS#FMW:2,2.500#")},
    {"FMU", toBytes("QQS#FMU:2.500,1.000,0.010#")},
    {"WCAD", textThenBytes("QQS#WCAD06:1<01,", {0xAB})},
    {"PCBSN", toBytes("KVRTNB#PCBSN:00004711,003#")},
    {"IA01", toBytes("KVRTNB#IA01:3,00812,04061#")},
    {"IB01", toBytes("KVRTNB#IB01:2,00800,04000#")},
};

// A module that differs from the defaults, so that a reset shows too.
Module changedModule() {
    Module module;
    module.state().operationMode = 2;
    module.state().slots[4].preambles = 9;
    return module;
}

// The check runs one way only: a case whose keyword is missing from commandKeywords() is not
// flagged.
TEST(Refuse, EveryKeywordOfTheCommandTableHasACase) {
    for (const std::string_view keyword : commandKeywords()) {
        EXPECT_TRUE(std::any_of(kKeywordCases.begin(), kKeywordCases.end(),
                                [&](const KeywordCase& c) { return c.keyword == keyword; }))
            << keyword;
    }
}

TEST(Refuse, RefusedKeywordIsAnsweredErrAndChangesNothing) {
    for (const auto& c : kKeywordCases) {
        SCOPED_TRACE(c.keyword);
        Module module = changedModule();
        // Only this case's own keyword is refused. The whole state is copied first, so the
        // comparison covers every field through ModuleState's ==.
        module.setRefusedKeywords({c.keyword});
        const ModuleState before = module.state();
        const auto ex = module.handle(c.command, 0.0);
        ASSERT_TRUE(ex.reply);
        EXPECT_EQ(toText(*ex.reply), "ERR");
        EXPECT_EQ(module.state(), before);
    }
}

// Refusing every other keyword leaves this one alone.
TEST(Refuse, OtherKeywordsDoNotTouchACommand) {
    for (const auto& c : kKeywordCases) {
        SCOPED_TRACE(c.keyword);
        KeywordSet others;
        // Every other keyword is refused, so MD stays allowed while MDBS is refused, and ADR while
        // AADR is. A refusal that matched prefixes would answer ERR here.
        for (const std::string_view k : commandKeywords()) {
            if (k != c.keyword) others.emplace(k);
        }
        Module module = changedModule();
        module.setRefusedKeywords(others);
        const ModuleState before = module.state();
        const auto ex = module.handle(c.command, 0.0);
        ASSERT_TRUE(ex.reply);
        // The reply names the keyword without its suffix, e.g. "OK HART" for "QQS#HART3:…".
        EXPECT_EQ(toText(*ex.reply), "OK " + c.keyword);
        // YB is exempt from the state check; only its reply is checked.
        if (c.keyword != "YB") {
            EXPECT_NE(module.state(), before);
        }
    }
}

// A default module with every command keyword refused still answers the QQQ queries, including
// numbered ones such as QQ2 and RCAD03.
TEST(Refuse, QueriesAreStillAnswered) {
    Module module;
    KeywordSet all;
    for (const std::string_view k : commandKeywords()) all.emplace(k);
    module.setRefusedKeywords(all);
    for (const char* q :
         {"QQQ#QV#", "QQQ#QX#", "QQQ#QQ2#", "QQQ#RCAD03#", "QQQ#QX2#", "QQQ#QX3#"}) {
        const auto ex = module.handle(toBytes(q), 0.0);
        ASSERT_TRUE(ex.reply) << q;
        // Only the absence of ERR is checked, not the query's content.
        EXPECT_NE(toText(*ex.reply), "ERR") << q;
    }
}

}  // namespace
}  // namespace kt730sim
