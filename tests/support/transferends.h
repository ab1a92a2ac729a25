#pragma once
// One table of the ways a transfer from a loopback server ends and the one cause text every
// download owner gives for each (the download engine, the merges, the updater, the SRTM and the
// land-cover extractions): the words of the served file's ".fault" (tests/internet/data/servers.py,
// "" for no file at all) and the cause, naming the host. Each owner's test serves its own file
// with these faults and drives the owner through the entry its window uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/text.h"
#include "testsupport.h"

namespace vantrel::test {

struct TransferEndCase {
    const char* what;
    const char* fault;  // the words of "F.fault"; "" serves no F (the server answers 404)
    const char* cause;  // UTF-8, the host being 127.0.0.1
    bool missing;       // the server said the file is not there
};

inline const std::vector<TransferEndCase>& TransferEndCases() {
    static const std::vector<TransferEndCase> cases = {
        {"no such file", "", "127.0.0.1 respondeu 404", true},
        {"gone", "410", "127.0.0.1 respondeu 410", true},
        {"limited", "429", "127.0.0.1 respondeu 429", false},
        {"unavailable", "503", "127.0.0.1 respondeu 503", false},
        {"cut", "cut", "127.0.0.1: transferência cortada antes do fim", false},
        {"hung up", "hangup", "nada recebido de 127.0.0.1", false},
    };
    return cases;
}

// The ends a question after a failed tile download (SRTM, land cover) meets besides those above:
// a refused body, and "Tentar novamente" while the host's wait runs. The engine's clock stands
// still in these tests, so a wait runs out only by being waited. answers are given to the
// messages in order; told lists the messages shown: "Q" the question with heading, address and
// cause, any other text a message of its own (UTF-8).
struct RetryEndCase {
    const char* what;
    const char* fault;
    const char* cause;
    std::vector<int> answers;  // mb:: buttons (the header of the caller gives them)
    std::vector<std::string> told;
    bool fetched;             // the tile comes in the end
    int64_t waitedMs;         // what the wait slept in all
};

// answers hold mb::Retry and mb::Ignore as the caller passes them (core/uiservices.h).
inline std::vector<RetryEndCase> RetryEndCases(int retry, int ignore) {
    return {
        {"a 200 HTML page", "html", "127.0.0.1: resposta não é ZIP", {ignore}, {"Q"}, false, 0},
        {"a 403", "403", "127.0.0.1 respondeu 403", {ignore}, {"Q"}, false, 0},
        {"a retry during a hold it waits out", "429 retry=120 once", "127.0.0.1 respondeu 429", {retry}, {"Q"}, true,
         120000},
        {"a retry during a hold too long to wait", "429 retry=1000", "127.0.0.1 respondeu 429", {retry, 0, ignore},
         {"Q", "Ainda é cedo para tentar de novo: 127.0.0.1 pediu espera de 1000 s.", "Q"}, false, 0},
    };
}

// The ends a host's wait, a redirect and a refused body bring to a merge of twenty tiles: the
// faults of the first tiles in the order the merge asks them ("{other}" stands for a second
// server's base, whose "limited.png" answers 429 with a Retry-After of 120 s), the message the
// merge ends with, how many tiles it draws, and the seconds each server is held afterwards.
struct MergeHoldCase {
    const char* what;
    std::vector<std::string> faults;
    const char* told;  // UTF-8
    int drawn;
    long heldTileServer, heldOther;
};

inline const std::vector<MergeHoldCase>& MergeHoldCases() {
    static const std::vector<MergeHoldCase> cases = {
        {"a redirect to a limited host", {"redirect={other}/limited.png"},
         "1 de 20 ladrilhos não incluídos: 1 limite do servidor (429)", 19, 0, 120},
        {"one tile's 503 with a Retry-After", {"503 retry=120"}, "1 de 20 ladrilhos não incluídos: 1 erro 503", 19, 0,
         0},
        {"two tiles' 503 with a Retry-After", {"503 retry=120", "503 retry=120"},
         "Nenhum ladrilho foi desenhado na imagem.\r\n20 de 20 ladrilhos não incluídos: 2 erro 503, 18 não pedidos: "
         "127.0.0.1 pediu espera de 120 s",
         0, 120, 0},
        {"a 200 HTML page", {"html"}, "1 de 20 ladrilhos não incluídos: 1 não é imagem", 19, 0, 0},
    };
    return cases;
}

// While it lives, the scripted wait watches the status line: named tells whether it named the
// host's wait ("Aguardando 127.0.0.1") while the wait slept.
struct HoldWaitWatch {
    bool named = false;
    HoldWaitWatch() {
        ScriptedUi().sleepAction = [this](int) {
            named = named || LangToUtf8(StatusText()).find("Aguardando 127.0.0.1") != std::string::npos;
        };
    }
    ~HoldWaitWatch() { ScriptedUi().sleepAction = nullptr; }
    HoldWaitWatch(const HoldWaitWatch&) = delete;
    HoldWaitWatch& operator=(const HoldWaitWatch&) = delete;
};

// The message boxes of a retry end against the case ("Q" being the owner's question: question,
// UTF-8, up to the cause), and the time the wait slept and whether it was named.
inline void ExpectRetryEnd(const RetryEndCase& c, const std::string& question, bool waitNamed) {
    std::vector<std::string> told;
    for (const auto& p : ScriptedUi().prompts)
        if (p.kind == "msgbox") told.push_back(LangToUtf8(p.text));
    std::vector<std::string> expected;
    for (const std::string& t : c.told) expected.push_back(t == "Q" ? question + c.cause : t);
    EXPECT_EQ(told, expected);
    EXPECT_GE(ScriptedUi().sleptMs, c.waitedMs);
    EXPECT_LT(ScriptedUi().sleptMs, c.waitedMs + 5000);
    EXPECT_EQ(waitNamed, c.waitedMs > 0);
}

}  // namespace vantrel::test
