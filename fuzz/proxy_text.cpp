// The proxy setting's text ("[scheme://][user[:password]@]host[:port]"), as the download engine
// and the internet options read it. The first input byte picks the form: bit 0 set, the rest is
// the stored text; clear, the rest holds the four boxes of the options (name, port, user and
// password, separated by TAB). Invariants: split, join and split again give the same proxy; the
// host shown in messages never holds the password; boxes the options take, read back into boxes
// and joined again, store the same text.
#include "fuzz.h"

#include "internet/download.h"

using namespace vantrel;

namespace {

std::vector<std::string> Fields(const std::string& text, size_t count) {
    std::vector<std::string> f(count);
    size_t i = 0;
    for (const char c : text) {
        if (c == '\t' && i + 1 < count) ++i;
        else f[i] += c;
    }
    return f;
}

void CheckStored(const std::string& text) {
    const ProxyParts parts = SplitProxyText(text);
    const std::string joined = parts.Text();
    fuzz::Check(SplitProxyText(joined).SameProxy(parts), "split, join and split give the same proxy");
    fuzz::Check(parts.Shown().find('@') == std::string::npos, "the proxy shown holds no credentials");
}

}  // namespace

VANTREL_FUZZ_TARGET(proxy_text) {
    if (size < 1) return;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        CheckStored(rest);
        return;
    }
    const std::vector<std::string> f = Fields(rest, 4);
    std::string refusal;
    const std::string stored = ProxyTextOfBoxes({f[0], f[1], f[2], f[3]}, &refusal);
    fuzz::Trace("stored '" + stored + "', refusal '" + refusal + "'");
    if (!refusal.empty()) {
        fuzz::Check(stored.empty(), "refused boxes store nothing");
        return;
    }
    CheckStored(stored);
    if (stored.empty()) return;
    std::string again;
    fuzz::Check(ProxyTextOfBoxes(ProxyBoxesOf(stored), &again) == stored && again.empty(),
                "boxes read back from a stored proxy store it again");
}
