// The unit description window.
#include "editors/frmUnitTag.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "network/netfile.h"
#include "toolkit/fonttable.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {
int PxX(int twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(int twips) { return int(std::lround(TwipsToPixelsY(twips))); }
}  // namespace

// Text that already has CR LF comes out unchanged, so a second pass does no harm: "a\rb\nc"
// becomes "a\r\nb\r\nc" and then stays so.
std::string DescriptionText(const std::string& edited) {
    std::string out;
    for (size_t i = 0; i < edited.size(); ++i) {
        const char c = edited[i];
        if (c == '\r') {
            out += "\r\n";
            // Steps over the LF of a pair just written; otherwise the next round would add a
            // second line break.
            if (i + 1 < edited.size() && edited[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DescriptionFitting(const std::string& stored, size_t limit) {
    if (stored.size() <= limit) return stored;
    std::string out = stored.substr(0, limit);
    // For "ab\r\ncd" a limit of 3 cuts after the CR and gives "ab", while a limit of 4 keeps the
    // whole break.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

// text is held by reference, so the caller's string must outlive the window. It is written in
// Command1_Click alone, which is why the other ways out need no restoring.
frmUnitTag::frmUnitTag(QWidget* owner, std::string& text, const std::string& name) : QDialog(owner), text_(text) {
    setObjectName(QStringLiteral("frmUnitTag"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(MapFont("MS Sans Serif", 8, false, false));
    setFixedSize(PxX(6405), PxY(2115));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(PxX(60), PxY(60), PxX(4815), PxY(1815));
    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(PxX(5040), PxY(120), PxX(1215), PxY(420));
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(PxX(5040), PxY(660), PxX(1215), PxY(420));
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
    // Connected before the text is filled in below, so a stored description over the limit is cut
    // as soon as the window opens.
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] { Text1_Change(); });

    TranslateForm(this);
    setWindowTitle(ToQ(L("Descrição detalhada de ") + TrimText(name)));
    Text1->setPlainText(ToQ(text_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Text1->moveCursor(QTextCursor::End);
    Text1->setFocus();
}

void frmUnitTag::Text1_Change() {
    // The setPlainText below raises textChanged again; the flag stops that inner call from
    // starting another cut.
    if (cutting_) return;
    const QString shown = Text1->toPlainText();
    // Each character is one byte of the code page at most, each line break two: most texts are
    // plainly short enough.
    if (size_t(shown.size()) * 2 <= MaxNetFileText) return;
    const std::string stored = DescriptionText(FromQ(shown));
    if (stored.size() <= MaxNetFileText) return;
    cutting_ = true;
    QTextCursor caret = Text1->textCursor();
    // Taken before the text is replaced, because setPlainText puts the caret back at the start.
    const int at = caret.position();
    Text1->setPlainText(ToQ(DescriptionFitting(stored, MaxNetFileText)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    caret = Text1->textCursor();
    // The old position may lie beyond the shortened text, where a cursor cannot be set; it then
    // goes to the end.
    caret.setPosition(std::min(at, int(Text1->toPlainText().size())));
    Text1->setTextCursor(caret);
    cutting_ = false;
}

void frmUnitTag::Command1_Click() {
    // The box holds single line breaks, so the stored CR LF form is made again here.
    text_ = DescriptionText(FromQ(Text1->toPlainText()));
    accept();
}

}  // namespace vantrel
