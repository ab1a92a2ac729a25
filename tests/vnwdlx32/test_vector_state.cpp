// The vector paths hand no dirty upper register halves to plain SSE code. An SSE instruction run
// after a 256- or 512-bit one, with no vzeroupper between them, is slowed on many processors;
// GCC leaves such a state before some calls (helpers not inlined, tail calls), and on this
// project's machines it cost delta h and a polar job a fifth to a third of their time. The built
// programs and support library are read with objdump and every function is walked in address
// order: once an instruction has used a ymm or zmm register, a call, a tail call to another
// function and a return must each come after a vzeroupper (or vzeroall). The walk follows no
// branches (a jump or return ends what it knows), so it finds the plain cases, which are the
// ones GCC makes.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Finding {
    std::string function, instruction;
};

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The functions of the disassembly in `text` (objdump -d --no-show-raw-insn -C) that reach a
// call, tail call or return with the upper halves dirty.
std::vector<Finding> DirtyExits(FILE* text) {
    std::vector<Finding> found;
    std::string function, line;
    bool dirty = false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, text)) {
        line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // "0000000000001234 <name>:" starts a function.
        if (!line.empty() && line.back() == ':' && line.find(" <") != std::string::npos && line[0] != ' ') {
            const size_t a = line.find(" <"), b = line.rfind(">:");
            function = b != std::string::npos && b > a ? line.substr(a + 2, b - a - 2) : line;
            dirty = false;
            continue;
        }
        const size_t tab = line.find('\t');
        if (function.empty() || tab == std::string::npos) continue;
        std::string ins = line.substr(tab + 1);
        ins.erase(0, ins.find_first_not_of(" \t"));
        if (StartsWith(ins, "vzeroupper") || StartsWith(ins, "vzeroall")) {
            dirty = false;
            continue;
        }
        const bool call = StartsWith(ins, "call"), ret = StartsWith(ins, "ret"), jump = StartsWith(ins, "jmp");
        if (call || ret || jump) {
            // A jump to another function's start (no "+0x" offset) is a tail call.
            const bool tail = jump && ins.size() > 1 && ins.back() == '>' && ins.find("+0x") == std::string::npos &&
                              ins.find('<') != std::string::npos;
            if (dirty && (call || ret || tail)) found.push_back({function, ins});
            if (ret || jump) dirty = false;
            continue;
        }
        if (ins.find("%ymm") != std::string::npos || ins.find("%zmm") != std::string::npos) dirty = true;
    }
    return found;
}

}  // namespace

TEST(VectorState, NoPlainCodeRunsAfterTheVectorPathsWithDirtyUpperHalves) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
    // An unoptimised or sanitised build (scripts/test-asan) is not the code that ships: GCC
    // places no vzeroupper there, and the sanitiser's checks are calls of their own.
    GTEST_SKIP() << "not an optimised build";
#endif
    int scanned = 0;
    for (const char* name : {"libvnwdlx32.so", "vnwbra", "vnpathbra", "vnUpdatebra_", "libgeomag.so"}) {
        const QString path = QString(VANTREL_BIN_DIR) + "/" + name;
        if (!QFileInfo::exists(path)) continue;
        SCOPED_TRACE(name);
        const std::string command = "objdump -d --no-show-raw-insn -C '" + path.toStdString() + "' 2>/dev/null";
        FILE* text = ::popen(command.c_str(), "r");
        ASSERT_NE(text, nullptr);
        const std::vector<Finding> found = DirtyExits(text);
        ASSERT_EQ(::pclose(text), 0) << "objdump failed on " << path.toStdString();
        ++scanned;
        for (const Finding& f : found) ADD_FAILURE() << f.function << ": " << f.instruction;
    }
    // The support library at least (the programs are built beside it by every full build).
    EXPECT_GE(scanned, 1);
}

// The walk itself, on a made-up disassembly: the dirty cases are found, the clean ones are not.
TEST(VectorState, TheWalkFindsADirtyCallTailCallAndReturn) {
    const char* text =
        "0000000000001000 <clean(double)>:\n"
        "    1000:\tvmovapd %ymm0,%ymm1\n"
        "    1004:\tvzeroupper\n"
        "    1007:\tcall   2000 <helper(double)>\n"
        "    100c:\tret\n"
        "0000000000001100 <dirtyCall(double)>:\n"
        "    1100:\tvaddpd %ymm0,%ymm1,%ymm2\n"
        "    1104:\tcall   2000 <helper(double)>\n"
        "    1109:\tvzeroupper\n"
        "    110c:\tret\n"
        "0000000000001200 <dirtyTail(double)>:\n"
        "    1200:\tvaddpd %ymm0,%ymm1,%ymm2\n"
        "    1204:\tjmp    1210 <dirtyTail(double)+0x10>\n"
        "    1206:\tvmulpd %ymm0,%ymm1,%ymm2\n"
        "    120a:\tjmp    2000 <helper(double)>\n"
        "0000000000001300 <dirtyReturn(double)>:\n"
        "    1300:\tvmovupd %ymm0,(%rdi)\n"
        "    1304:\tret\n"
        "0000000000001400 <plainSse(double)>:\n"
        "    1400:\taddsd  %xmm0,%xmm1\n"
        "    1404:\tcall   2000 <helper(double)>\n"
        "    1409:\tret\n";
    FILE* f = ::fmemopen(const_cast<char*>(text), std::char_traits<char>::length(text), "r");
    ASSERT_NE(f, nullptr);
    const std::vector<Finding> found = DirtyExits(f);
    std::fclose(f);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].function, "dirtyCall(double)");
    EXPECT_EQ(found[1].function, "dirtyTail(double)");
    EXPECT_EQ(found[1].instruction, "jmp    2000 <helper(double)>");
    EXPECT_EQ(found[2].function, "dirtyReturn(double)");
}
