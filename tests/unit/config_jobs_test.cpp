// The configuration jobs against a module scripted from its documentation, not from our
// simulator: replies hold only what the documentation gives (markers, fixed positions, sections in
// any order, separators of any kind, "QQ" anywhere in the device-slot reply, no production data),
// come in pieces with pauses, late or with noise, and set commands get answers of any text.
// Everything runs on a fake port and virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config_read_job.h"
#include "config/config_write_job.h"
#include "link/manual_clock.h"
#include "link/module_client.h"
#include "support/fake_port.h"

namespace kt730::config {
namespace {

using namespace std::chrono_literals;
using testing::FakePort;

// A piece of a reply: its bytes, sent `afterMs` after the request (or after the piece before).
struct Piece {
    int afterMs;
    std::string bytes;
};
using Answer = std::vector<Piece>;

// The replies of a module with slot 3 in use, written from the documented layouts: the system
// reply holds "QX" and its sections in another order, with no production data; each device-slot
// reply holds "QQ" at its end only, its sections with other separators and any character where
// the documentation allows one.
std::map<std::string, std::string> documentedReplies() {
    std::map<std::string, std::string> r;
    r["QQQ#QV#"] = "QV:KT730 module";
    r["QQQ#QX#"] = "MD:1 ADR:005 QX XY1:2 XY2:3 JTM:050 BA1:31 BA2:40 AADR=00100/00200";
    for (int slot = 0; slot < 5; ++slot) {
        const std::string hart = slot == 3 ? "1/1/05/6/060" : "0/1/01/5/060";
        r["QQQ#QQ" + std::to_string(slot) + "#"] =
            "FMW:2/12.45 FMU:1.000/2.000/3.000 HART*:" + hart +
            " DFO*:01234 ZDY*:8 1121 0000 0000 0000 MD:1 CAMD*1:1 02 01 03 CAMD*2:0 00 QQ";
    }
    for (int row = 1; row <= 6; ++row) {
        r["QQQ#RCAD0" + std::to_string(row) + "#"] = "RCAD" + std::to_string(row) + ":0 00 ";
    }
    r["QQQ#QX2#"] = "QX2 IA01:1 00800 04000 IB01:0 00800 04000";
    return r;
}

// Plays the module: answers each request the client writes, by a script.
class ScriptedModule {
  public:
    std::map<std::string, std::string> replies = documentedReplies();
    // How a query's reply comes; default: whole, 30 ms after the request.
    std::function<Answer(const std::string& query, int times, const std::string& reply)> shape;
    // A set command: what it answers and whether the module takes it (the replies are then
    // changed by `takes`).
    std::function<Answer(const std::string& command)> setAnswer;
    std::function<void(const std::string& command, std::map<std::string, std::string>&)> takes;

    // Sees each request as it goes out (a test may cancel there).
    std::function<void(const std::string& request)> sent;

    std::vector<std::string> requests;

    // Runs `job` on `client` to its end, or for at most a minute of virtual time.
    void run(ManualClock& clock, FakePort& port, ModuleClient& client, Job& job) {
        ended.reset();
        job.start(client, nullptr, [this](JobEnd end, const std::string& message) {
            ended = {end, message};
        });
        for (int ms = 0; ms < 60000 && !ended; ++ms) {
            while (port.writes.size() > seen_) {
                const std::string request(port.writes[seen_].begin(), port.writes[seen_].end());
                ++seen_;
                requests.push_back(request);
                answer(clock.now(), request);
                if (sent) sent(request);
            }
            for (auto it = due_.begin(); it != due_.end();) {
                if (it->first > clock.now()) break;
                port.deliver(it->second);
                it = due_.erase(it);
            }
            clock.advance(1ms);
        }
    }

    std::optional<std::pair<JobEnd, std::string>> ended;

    int count(const std::string& request) const {
        return static_cast<int>(std::count(requests.begin(), requests.end(), request));
    }

  private:
    void answer(Millis now, const std::string& request) {
        Answer pieces;
        if (request.starts_with("QQQ#")) {
            const std::string reply = replies.count(request) ? replies[request] : "";
            const int times = ++asked_[request];
            pieces = shape ? shape(request, times, reply) : Answer{{30, reply}};
        } else {
            if (takes) takes(request, replies);
            pieces = setAnswer ? setAnswer(request) : Answer{{30, "OK"}};
        }
        Millis at = now;
        for (const Piece& p : pieces) {
            at += Millis{p.afterMs};
            due_.emplace(at, p.bytes);
        }
    }

    std::size_t seen_ = 0;
    std::map<std::string, int> asked_;
    std::multimap<Millis, std::string> due_;
};

struct Line {
    ManualClock clock;
    FakePort port;
    std::unique_ptr<ModuleClient> client;
    Line() {
        port.opened = true;
        client = std::make_unique<ModuleClient>(clock, port, nullptr, 9600);
    }
};

// The reply of `query` cut in two at `at`, the halves `pauseMs` apart.
Answer pausedAt(const std::string& reply, std::size_t at, int pauseMs) {
    return {{30, reply.substr(0, at)}, {pauseMs, reply.substr(at)}};
}

struct ReadCase {
    const char* name;
    std::function<void(ScriptedModule&)> script;
    JobEnd end;
    const char* message = "";  // the failure's message holds this
};

const ReadCase kReadCases[] = {
    {"replies as documented are read", [](ScriptedModule&) {}, JobEnd::Done},
    {"a device-slot reply with QQ at its end and no QQ3:",
     [](ScriptedModule& m) {
         m.replies["QQQ#QQ3#"] =
             "HART3:1,1,05,6,060;DFO3:01234;ZDY3:8,1121,0000,0000,0000;"
             "CAMD31:1<02,01 03;CAMD32:0<00,;FMW:2,12.45;MD:1;QQ";
     },
     JobEnd::Done},
    {"a reply with a pause of 60 ms inside",
     [](ScriptedModule& m) {
         m.shape = [](const std::string&, int, const std::string& reply) {
             return pausedAt(reply, reply.size() / 2, 60);
         };
     },
     JobEnd::Done},
    {"a reply with a pause of 99 ms inside",
     [](ScriptedModule& m) {
         m.shape = [](const std::string&, int, const std::string& reply) {
             return pausedAt(reply, 4, 99);
         };
     },
     JobEnd::Done},
    {"noise, a pause, then the reply",
     [](ScriptedModule& m) {
         m.shape = [](const std::string&, int, const std::string& reply) {
             return Answer{{5, "\x13\x7e\x01"}, {150, reply}};
         };
     },
     JobEnd::Done},
    {"a reply cut short by a long pause is tried again and the whole one taken",
     [](ScriptedModule& m) {
         m.replies["QQQ#QQ2#"] = "QQ " + m.replies["QQQ#QQ2#"];
         m.shape = [](const std::string& query, int times, const std::string& reply) {
             if (query == "QQQ#QQ2#" && times == 1) return Answer{{30, reply.substr(0, 40)}};
             return Answer{{30, reply}};
         };
     },
     JobEnd::Done},
    {"a reply that stays cut short is never taken",
     [](ScriptedModule& m) {
         m.replies["QQQ#QQ2#"] = "QQ " + m.replies["QQQ#QQ2#"];
         m.shape = [](const std::string& query, int, const std::string& reply) {
             if (query == "QQQ#QQ2#") return Answer{{30, reply.substr(0, 40)}};
             return Answer{{30, reply}};
         };
     },
     JobEnd::Failed, "the reply to QQQ#QQ2# could not be read: device slot 2: "},
    {"a device-slot reply without QQ came and says so",
     [](ScriptedModule& m) { m.replies["QQQ#QQ3#"] = "Q Q3:HART3:1,1,05,6,060"; }, JobEnd::Failed,
     "the reply to QQQ#QQ3# could not be read: it holds no \"QQ\""},
    {"a device-slot reply that cannot be read says so",
     [](ScriptedModule& m) {
         m.replies["QQQ#QQ3#"] =
             "QQ HART3:x,1,05,6,060 DFO3:01234 ZDY3:8,1121,0000,0000,0000 CAMD31:0<00, "
             "CAMD32:0<00,";
     },
     JobEnd::Failed,
     "the reply to QQQ#QQ3# could not be read: device slot 3: 'x' is not a valid integer value"},
    {"no reply at all", [](ScriptedModule& m) { m.replies.erase("QQQ#QX#"); }, JobEnd::Failed,
     "Reading the system parameters: no reply in time"},
};

class ReadJobAgainstTheDocumentation : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadJobAgainstTheDocumentation, ReadsWhatTheWindowReads) {
    const ReadCase& c = GetParam();
    Line line;
    ScriptedModule module;
    c.script(module);
    ReadConfigurationJob job("test", nullptr);
    module.run(line.clock, line.port, *line.client, job);
    ASSERT_TRUE(module.ended);
    EXPECT_EQ(module.ended->first, c.end) << module.ended->second;
    EXPECT_NE(module.ended->second.find(c.message), std::string::npos) << module.ended->second;
    EXPECT_EQ(module.ended->second.find("no reply in time") != std::string::npos,
              std::string(c.message).find("no reply in time") != std::string::npos)
        << module.ended->second;
    if (c.end != JobEnd::Done) return;
    const Configuration& got = job.configuration();
    EXPECT_EQ(got.identification, "QV:KT730 module");
    EXPECT_EQ(got.system.rs485a.baudCode, 3);
    EXPECT_EQ(got.system.rs485a.parityCode, 1);
    EXPECT_EQ(got.system.slaveAddress, 5);
    EXPECT_EQ(got.system.rs485b.baseAddress, 200);
    EXPECT_FALSE(got.production.serialNumber.has_value()) << "no production data in the reply";
    EXPECT_FALSE(got.production.inspector.has_value());
    EXPECT_TRUE(got.devices[3].enabled);
    EXPECT_EQ(got.devices[3].meterType, 5);
    EXPECT_EQ(got.devices[3].preambles, 6);
    EXPECT_EQ(got.devices[3].formats, (std::array<int, 5>{0, 1, 2, 3, 4}));
    EXPECT_EQ(got.devices[3].readCommands[0].bytes, (std::vector<std::uint8_t>{0x01, 0x03}));
    EXPECT_EQ(got.coefficients.variable1, "12.45");
    EXPECT_EQ(got.outputs[0].channel, 1);
}

std::string caseName(const char* text) {
    std::string name;
    for (const char ch : std::string(text)) name += std::isalnum(ch) != 0 ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replies, ReadJobAgainstTheDocumentation, ::testing::ValuesIn(kReadCases),
                         [](const auto& row) { return caseName(row.param.name); });

// A production data reply in the form the tool knows is read as before.
TEST(ReadJobAgainstTheDocumentation, ProductionDataInTheKnownFormIsRead) {
    Line line;
    ScriptedModule module;
    module.replies["QQQ#QX#"] += ",SN:12345678,JZ:007";
    ReadConfigurationJob job("test", nullptr);
    module.run(line.clock, line.port, *line.client, job);
    ASSERT_TRUE(module.ended);
    ASSERT_EQ(module.ended->first, JobEnd::Done) << module.ended->second;
    EXPECT_EQ(job.configuration().production.serialNumber, 12345678);
    EXPECT_EQ(job.configuration().production.inspector, 7);
}

// A slot of another meter type whose reply does not give the custom meter's sections (the
// window's parse never reads them for it) is read, those settings unknown, and the read says so.
TEST(ReadJobAgainstTheDocumentation, AnotherMeterTypesReplyWithoutItsCustomSectionsIsRead) {
    Line line;
    ScriptedModule module;
    module.replies["QQQ#QQ2#"] =
        "FMW:2/12.45 FMU:1.000/2.000/3.000 HART*:0/1/01/5/060 DFO*:01234 QQ";
    ReadConfigurationJob job("test", nullptr);
    module.run(line.clock, line.port, *line.client, job);
    ASSERT_TRUE(module.ended);
    ASSERT_EQ(module.ended->first, JobEnd::Done) << module.ended->second;
    EXPECT_NE(module.ended->second.find("of device slot 2 are unknown"), std::string::npos)
        << module.ended->second;
    EXPECT_FALSE(job.configuration().devices[2].customKnown);
    EXPECT_TRUE(job.configuration().devices[3].customKnown);
    EXPECT_EQ(job.configuration().devices[2].formats, (std::array<int, 5>{0, 1, 2, 3, 4}));
    EXPECT_EQ(module.count("QQQ#QQ2#"), 1) << "taken at the module's quiet, not tried again";
}

// Writing slot 3's HART parameters (meter type 5 to 9) and output A's channel (1 to 2), with the
// final read-back off (--no-verify): what each set command's answer leads to.
struct WriteCase {
    const char* name;
    std::function<Answer(const std::string& command)> answer;
    bool moduleTakesIt;
    JobEnd end;
    int readBack;              // settings confirmed by reading them back
    int queries;               // read-back queries sent
    const char* message = "";  // the end's message holds this
};

bool isHart(const std::string& command) { return command.starts_with("QQS#HART3:"); }

const WriteCase kWriteCases[] = {
    {"clear acceptances",
     [](const std::string&) {
         return Answer{{30, "OK"}};
     },
     true, JobEnd::Done, 0, 0, "wrote 2 settings"},
    {"acceptances naming the command",
     [](const std::string& c) {
         return Answer{{30, isHart(c) ? "OK HART\r\n" : "OK IA01"}};
     },
     true, JobEnd::Done, 0, 0, "wrote 2 settings"},
    {"an acceptance with a pause of 60 ms inside",
     [](const std::string&) {
         return Answer{{30, "O"}, {60, "K"}};
     },
     true, JobEnd::Done, 0, 0},
    {"a stray answer: another command's acknowledgement",
     [](const std::string&) {
         return Answer{{30, "OK DFOT"}};
     },
     true, JobEnd::Done, 2, 2, "2 of them confirmed by reading them back"},
    {"an answer the documentation does not define",
     [](const std::string&) {
         return Answer{{30, "SUCCESS"}};
     },
     true, JobEnd::Done, 2, 2},
    {"noise, a pause, then the acknowledgement",
     [](const std::string&) {
         return Answer{{5, "\x13\x7e"}, {150, "OK"}};
     },
     true, JobEnd::Done, 2, 2},
    {"a late answer to the one before runs into the next one's",
     [](const std::string& c) {
         return isHart(c) ? Answer{{3150, "OK HART"}} : Answer{{30, "OK IA01"}};
     },
     true, JobEnd::Done, 2, 2},
    {"a late answer that comes after the next one's: the next one's bare OK is read back too",
     [](const std::string& c) {
         return isHart(c) ? Answer{{3500, "OK"}} : Answer{{30, "OK"}};
     },
     true, JobEnd::Done, 2, 2},
    {"after a set went unanswered, a bare OK in the next one's window may be its late answer",
     [](const std::string& c) {
         return isHart(c) ? Answer{} : Answer{{30, "OK"}};
     },
     true, JobEnd::Done, 2, 2, "2 of them confirmed by reading them back"},
    {"after a set went unanswered, an acceptance naming the next command is its own",
     [](const std::string& c) {
         return isHart(c) ? Answer{} : Answer{{30, "OK IA01"}};
     },
     true, JobEnd::Done, 1, 1, "1 of them confirmed by reading them back"},
    {"no answer, and the module did not take it", [](const std::string&) { return Answer{}; },
     false, JobEnd::Failed, 0, 1,
     "device slot 3: HART parameters (HART3): the module gave no answer in time, and reading it "
     "back shows that the module does not hold it. Written: 0 of 2 settings; not sent: output A: "
     "channel"},
    {"an unclear answer, and the module did not take it",
     [](const std::string&) {
         return Answer{{30, "OK HARTERR"}};
     },
     false, JobEnd::Failed, 0, 1,
     "the module's answer 'OK HARTERR' neither accepts nor refuses it"},
    {"a refusal names the command whole",
     [](const std::string& c) {
         return Answer{{30, isHart(c) ? "OK" : "ERR"}};
     },
     true, JobEnd::Failed, 0, 0,
     "output A: channel (IA01): the module refused it, answering 'ERR'. Written: 1 of 2"},
};

// The module takes the set commands it is sent: its replies change as they would.
void takeSetCommands(ScriptedModule& module) {
    module.takes = [](const std::string& command, std::map<std::string, std::string>& r) {
        if (command.starts_with("QQS#HART3:")) {
            const std::size_t at = r["QQQ#QQ3#"].find("HART*:");
            r["QQQ#QQ3#"].replace(at + 10, 2, "09");
        } else if (command.starts_with("KVRTNB#IA01:2,")) {
            r["QQQ#QX2#"].replace(r["QQQ#QX2#"].find("IA01:") + 5, 1, "2");
        }
    };
}

// What the module holds, as the read job reads it, but for two settings: slot 3's meter type
// (written by "QQS#HART3:...") and output A's channel ("KVRTNB#IA01:...").
Configuration twoSettingsChanged() {
    Line first;
    ScriptedModule reader;
    ReadConfigurationJob read("test", nullptr);
    reader.run(first.clock, first.port, *first.client, read);
    EXPECT_EQ(reader.ended->first, JobEnd::Done) << reader.ended->second;
    Configuration target = read.configuration();
    target.devices[3].meterType = 9;
    target.outputs[0].channel = 2;
    return target;
}

WriteConfigurationJob::Options withoutVerify() {
    WriteConfigurationJob::Options options;
    options.verify = false;
    options.line.baudRate = 9600;
    return options;
}

class WriteJobAnswers : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteJobAnswers, NeverReportsASettingNeitherConfirmedNorReadBack) {
    const WriteCase& c = GetParam();
    Line line;
    ScriptedModule module;
    module.setAnswer = c.answer;
    if (c.moduleTakesIt) takeSetCommands(module);
    WriteConfigurationJob job(twoSettingsChanged(), withoutVerify(), "test");
    module.run(line.clock, line.port, *line.client, job);
    ASSERT_TRUE(module.ended);
    EXPECT_EQ(module.ended->first, c.end) << module.ended->second;
    EXPECT_NE(module.ended->second.find(c.message), std::string::npos) << module.ended->second;
    EXPECT_EQ(job.readBack(), static_cast<std::size_t>(c.readBack));
    // Read once before the write, then once per unclear answer; no set command goes out twice.
    EXPECT_EQ(module.count("QQQ#QQ3#") + module.count("QQQ#QX2#") - 2, c.queries);
    EXPECT_EQ(std::count_if(module.requests.begin(), module.requests.end(), isHart), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, WriteJobAnswers, ::testing::ValuesIn(kWriteCases),
                         [](const auto& row) { return caseName(row.param.name); });

// Cancelled while slot 3's set command is on the line: its answer is still awaited, and the
// write ends saying what it made of it; nothing more goes out, not even a read-back.
struct CancelCase {
    const char* name;
    Answer answer;
    std::size_t written;
    bool unconfirmed;
    const char* message;
};

const CancelCase kCancelCases[] = {
    {"an acceptance counts it as written",
     {{30, "OK"}},
     1,
     false,
     "cancelled after 1 of 2 settings were written"},
    {"a refusal says so",
     {{30, "ERR 3"}},
     0,
     false,
     "cancelled after 0 of 2 settings were written; the module refused device slot 3: HART "
     "parameters (HART3), answering 'ERR 3'"},
    {"an unclear answer leaves it unconfirmed",
     {{30, "SUCCESS"}},
     0,
     true,
     "cancelled after 0 of 2 settings were written; device slot 3: HART parameters (HART3) was "
     "sent, but the module's answer 'SUCCESS' neither accepts nor refuses it: it is not "
     "confirmed"},
    {"no answer leaves it unconfirmed",
     {},
     0,
     true,
     "(HART3) was sent, but the module gave no answer in time: it is not confirmed"},
};

class WriteJobCancelled : public ::testing::TestWithParam<CancelCase> {};

TEST_P(WriteJobCancelled, SaysWhatTheCommandOnTheLineCameTo) {
    const CancelCase& c = GetParam();
    Line line;
    ScriptedModule module;
    takeSetCommands(module);
    module.setAnswer = [&](const std::string&) { return c.answer; };
    WriteConfigurationJob job(twoSettingsChanged(), withoutVerify(), "test");
    module.sent = [&](const std::string& request) {
        if (isHart(request)) {
            line.client->cancel();
            job.cancel();
        }
    };
    module.run(line.clock, line.port, *line.client, job);
    ASSERT_TRUE(module.ended);
    EXPECT_EQ(module.ended->first, JobEnd::Cancelled) << module.ended->second;
    EXPECT_NE(module.ended->second.find(c.message), std::string::npos) << module.ended->second;
    EXPECT_EQ(job.written(), c.written);
    EXPECT_EQ(job.stoppedUnconfirmed(), c.unconfirmed);
    ASSERT_FALSE(module.requests.empty());
    EXPECT_TRUE(isHart(module.requests.back())) << "nothing goes out after it";
    EXPECT_FALSE(line.client->busy());
}

INSTANTIATE_TEST_SUITE_P(OnTheLine, WriteJobCancelled, ::testing::ValuesIn(kCancelCases),
                         [](const auto& row) { return caseName(row.param.name); });

}  // namespace
}  // namespace kt730::config
