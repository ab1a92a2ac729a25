// The layout audit: every window of the program opened on the sample network as a user opens it,
// each page, frame and option state checked at the program's fonts for children inside their
// parent's contents (a frame's title included), sibling controls apart, and captions that fit their
// width (labels, check and option boxes, buttons, frame titles and every combo item). A picture of
// each window and state goes to test-artifacts/layout/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "app/vnwbra/startup.h"
#include "coverage/frmCombine.h"
#include "coverage/frmCoverage.h"
#include "coverage/frmFresnel.h"
#include "coverage/frmHorizon.h"
#include "coverage/frmInterference.h"
#include "coverage/frmVisual.h"
#include "editors/frmAntenna.h"
#include "editors/frmData.h"
#include "editors/frmPreferences.h"
#include "editors/frmIcon.h"
#include "editors/frmManager.h"
#include "editors/frmNewNet.h"
#include "editors/frmSaveNet.h"
#include "editors/frmUnitEx.h"
#include "editors/frmUnitTag.h"
#include "geo/frmDMS.h"
#include "link/frmExport.h"
#include "link/frmLink.h"
#include "link/frmSunit.h"
#include "link/propagation.h"
#include "mainwindow/frmCoor.h"
#include "mainwindow/frmMenu.h"
#include "mainwindow/toolbar.h"
#include "network/frmReport.h"
#include "pictools/frmColors.h"
#include "pictools/frmKeep.h"
#include "pictools/frmObject.h"
#include "pictools/frmCircle.h"
#include "pictools/frmDrawGrid.h"
#include "pictools/frmFox.h"
#include "pictools/frmMerge.h"
#include "toolkit/controls.h"
#include "pictools/frmRotate.h"
#include "pictools/frmScale.h"
#include "pictools/frmShadow.h"
#include "pictools/terraindialogs.h"
#include "pictures/frmCustom.h"
#include "pictures/frmFull.h"
#include "pictures/frmGrid.h"
#include "pictures/frmPicPro.h"
#include "pictures/frmPng.h"
#include "pictures/frmPrint.h"
#include "terrain/frmCity.h"
#include "terrain/frmMapPro.h"
#include "toolkit/frmAbout.h"
#include "toolkit/frmConversion.h"
#include "toolkit/frmSplash.h"
#include "view3d/flight.h"
#include "view3d/frm3Dpic.h"
#include "view3d/frmObs.h"
#include "app/vnwbra/wiring.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "editors/frmNet.h"
#include "editors/frmUnit.h"
#include "mainwindow/frmMain.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "live/aprs.h"
#include "live/frmAPRS.h"
#include "live/frmGPS.h"
#include "runningprogram.h"
#include "testsupport.h"
#include "toolkit/appsetup.h"
#include "toolkit/modalrunner.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// ---- The checks ----

// Shown names of a control: its object name, and its caption when it has one.
QString Caption(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

QString Name(const QWidget* w) {
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString c = Caption(w);
    if (!c.isEmpty()) n += QStringLiteral(" \"") + c + QStringLiteral("\"");
    return n;
}

// The text as drawn: "&&" is one ampersand, a single "&" marks the mnemonic and is not drawn.
QString WithoutMnemonic(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

int WidestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Controls whose children are their own parts (the edit field of a combo, the viewport of a list):
// checked as one control, not entered.
bool IsLeafControl(const QWidget* w) {
    if (qobject_cast<const QScrollArea*>(w)) return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QMenuBar*>(w) || qobject_cast<const QStatusBar*>(w) ||
           qobject_cast<const QToolBar*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QProgressBar*>(w);
}

// Where the children of a parent may lie: inside its contents rectangle; inside a frame, below
// its title and within its border.
QRect ChildArea(const QWidget* parent) {
    if (auto* g = qobject_cast<const QGroupBox*>(parent)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | (g->title().isEmpty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
        opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        opt.textAlignment = g->alignment();
        QRect area = g->rect().adjusted(1, 1, -1, -1);
        if (!g->title().isEmpty()) {
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            // The frame's line runs just below the title; a child starts under that line.
            area.setTop(std::max(area.top(), label.bottom() + 2));
        }
        return area;
    }
    return parent->contentsRect();
}

struct Fit {
    int needPx = 0, hasPx = 0;
    QString text;
};

// The room a caption needs and has at the control's own font; nothing for a control without one.
std::vector<Fit> CaptionFits(const QWidget* w) {
    std::vector<Fit> fits;
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const QString t = l->text();
        if (t.isEmpty() || l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
            return fits;
        const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0);
        const int room = l->contentsRect().width() - 2 * l->margin() - (indent > 0 ? indent : 0);
        if (l->wordWrap()) {
            // Wrapped: every word on its line, and every line within the height.
            int widestWord = 0;
            for (const QString& word : t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, fm.horizontalAdvance(word));
            fits.push_back({widestWord, room, t});
            const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, room), 100000), Qt::TextWordWrap | l->alignment(), t);
            fits.push_back({need.height(), l->contentsRect().height() - 2 * l->margin(), t + QStringLiteral(" (height)")});
        } else {
            fits.push_back({WidestLine(fm, t), room, t});
        }
        return fits;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QString t = WithoutMnemonic(b->text());
        if (t.isEmpty()) return fits;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QStyle::SubElement room = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b)) room = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b)) room = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<const QPushButton*>(b)) return fits;
        int has = b->style()->subElementRect(room, &opt, b).width();
        if (room != QStyle::SE_PushButtonContents) {
            // The text starts after the indicator; the contents rectangle begins there.
        } else if (!b->icon().isNull()) {
            has -= b->iconSize().width() + 4;
        }
        fits.push_back({WidestLine(fm, t), has, b->text()});
        return fits;
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return fits;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.textAlignment = g->alignment();
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // The title begins where the style puts it and must end inside the border.
        fits.push_back({label.left() + fm.horizontalAdvance(WithoutMnemonic(g->title())), g->width() - 2, g->title()});
        return fits;
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i) {
            // Blanks after a name take no room in the list.
            QString t = c->itemText(i);
            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
            if (t.isEmpty()) continue;
            // The label is drawn one pixel inside the edit field on either side.
            fits.push_back({fm.horizontalAdvance(t), field.width() - 2, t});
        }
        return fits;
    }
    return fits;
}

struct Finding {
    QString form, control, what;
};

// A path's UTF-8 bytes read as code page 1252: "Ã" followed by what a continuation byte (0x80-0xBF)
// becomes there, U+0080-U+00BF or one of the 1252 forms of 0x80-0x9F ("joÃ£o", "Ãrea").
bool Mojibake(const QString& text) {
    static const QString k1252Forms = QStringLiteral(
        "\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
        "\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178");
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QChar(0x00C3)) continue;
        const char16_t next = text[i + 1].unicode();
        if ((next >= 0x80 && next <= 0xBF) || k1252Forms.contains(text[i + 1])) return true;
    }
    return false;
}

// Every text a control shows the user: its caption, a line edit's text, every combo and list item.
QStringList ShownTexts(const QWidget* w) {
    QStringList texts;
    if (const QString c = Caption(w); !c.isEmpty()) texts << c;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) texts << e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    if (auto* l = qobject_cast<const QListWidget*>(w))
        for (int i = 0; i < l->count(); ++i) texts << l->item(i)->text();
    return texts;
}

// Audits one widget tree in its current state; each finding names the form, the control and the
// two sizes.
class LayoutAudit {
public:
    void Check(const QString& form, QWidget* top) {
        form_ = form;
        if (Mojibake(top->windowTitle())) Add(top, QStringLiteral("title \"%1\" shows UTF-8 read as 1252").arg(top->windowTitle()));
        Walk(top, top);
    }
    std::vector<Finding> findings;
    // The smallest room left over by any caption of the last checked tree, and its control.
    int smallestSlackPx = 1 << 30;
    QPointer<QWidget> tightest;

private:
    void Add(const QWidget* w, const QString& what) { findings.push_back({form_, Name(w), what}); }

    static std::vector<QWidget*> Children(QWidget* parent) {
        std::vector<QWidget*> out;
        for (QObject* o : parent->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow() || c->isHidden()) continue;
            out.push_back(c);
        }
        return out;
    }

    static bool QtPart(const QWidget* w) {
        return w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QSizeGrip*>(w);
    }
    // A label showing nothing (no text, picture, frame or background) takes no room on screen.
    static bool Blank(const QWidget* w) {
        auto* l = qobject_cast<const QLabel*>(w);
        return l && l->text().isEmpty() && l->pixmap().isNull() && l->frameShape() == QFrame::NoFrame &&
               !l->autoFillBackground() && l->styleSheet().isEmpty();
    }
    // A plain unnamed widget that only carries a layout: its children count as its parent's.
    static bool Carrier(const QWidget* w) {
        return w->objectName().isEmpty() && std::string_view(w->metaObject()->className()) == "QWidget";
    }
    // The forms' drawn shapes and lines (VB Shape and Line controls) lie under or over controls
    // by design, and a bare frame drawn behind its neighbours is their backdrop.
    static bool Drawn(const QWidget* w) {
        return w->objectName().startsWith(QLatin1String("Shape")) || w->objectName().startsWith(QLatin1String("Line"));
    }
    static bool Backdrop(const QWidget* back, const QWidget* front) {
        return std::string_view(back->metaObject()->className()) == "QFrame" &&
               back->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() &&
               back->geometry().contains(front->geometry());
    }
    // Children meant to lie outside their parent's contents.
    static bool MeantOutside(const QString& form, const QWidget* w) {
        // The picture of a picture window scrolls inside it.
        return form.startsWith(QLatin1String("frmPic")) && w->objectName() == QLatin1String("Picture1");
    }

    void Walk(QWidget* top, QWidget* parent) {
        const std::vector<QWidget*> kids = Children(parent);
        const QRect area = ChildArea(parent);
        std::vector<QWidget*> controls;
        for (QWidget* c : kids) {
            if (QtPart(c)) {
                // A tab widget's page stack and a scroll area's viewport hold controls.
                if (!IsLeafControl(parent) || qobject_cast<QScrollArea*>(parent)) Walk(top, c);
                continue;
            }
            if (Blank(c)) continue;
            if (Carrier(c)) {
                Walk(top, c);
                continue;
            }
            controls.push_back(c);
        }
        for (QWidget* c : controls) {
            for (const QString& t : ShownTexts(c))
                if (Mojibake(t)) Add(c, QStringLiteral("shows UTF-8 read as 1252: \"%1\"").arg(t));
            const QRect r = c->geometry();
            if (!area.contains(r) && !MeantOutside(form_, c)) {
                std::ostringstream s;
                s << "lies at x " << r.left() << ".." << r.right() << ", y " << r.top() << ".." << r.bottom()
                  << " outside " << Name(parent).toStdString() << "'s contents x " << area.left() << ".."
                  << area.right() << ", y " << area.top() << ".." << area.bottom();
                Add(c, QString::fromStdString(s.str()));
            }
            for (const Fit& f : CaptionFits(c)) {
                if (f.needPx > f.hasPx)
                    Add(c, QStringLiteral("caption \"%1\" needs %2 px, has %3 px").arg(f.text).arg(f.needPx).arg(f.hasPx));
                else if (f.hasPx - f.needPx < smallestSlackPx) {
                    smallestSlackPx = f.hasPx - f.needPx;
                    tightest = c;
                }
            }
        }
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const QRect a = controls[i]->geometry(), b = controls[j]->geometry();
                if (!a.intersects(b)) continue;
                if (Drawn(controls[i]) || Drawn(controls[j])) continue;
                if (Backdrop(controls[i], controls[j]) || Backdrop(controls[j], controls[i])) continue;
                const QRect both = a & b;
                Add(controls[i], QStringLiteral("overlaps %1 by %2 x %3 px at x %4, y %5")
                                     .arg(Name(controls[j]))
                                     .arg(both.width())
                                     .arg(both.height())
                                     .arg(both.left())
                                     .arg(both.top()));
            }
        for (QWidget* c : controls)
            if (!IsLeafControl(c)) Walk(top, c);
    }

    QString form_;
};

std::string Describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings)
        s += "  " + f.form.toStdString() + ": " + f.control.toStdString() + " " + f.what.toStdString() + "\n";
    return s;
}

// ---- The windows ----

// One state of a window to audit besides the one it opens in: a page, an option, a frame shown.
struct WindowState {
    const char* name;
    std::function<void(QWidget&)> enter;
};

// Windows whose fit other work in progress mends; their findings are reported, not failed.
// A row goes once its window fits.
struct PendingRow {
    const char* form;
    const char* reason;
};
const std::vector<PendingRow> kPending = {};

bool Pending(const QString& form) {
    for (const PendingRow& p : kPending)
        if (form == QLatin1String(p.form)) return true;
    return false;
}

}  // namespace

// The program started as `vnwbra` on a private copy of the sample network.
class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = test::OwnProgramFolder();
        if (test::HasPortableSettings(bin_)) GTEST_SKIP() << "portable settings in the program folder";
        cwd_ = QDir::currentPath();
        test::PrepareProgramStart(bin_);
        folder_ = test::TempDir() + "/Área de Trabalho/layout/";
        ASSERT_TRUE(test::CopySamples(bin_, folder_));
        IniPath.clear();
        SaveSettingValue("LastProject", folder_ + "sample.net");
        ScriptedUi().Clear();
        PrepareApplication(*qApp);
        StartupSeams seams = DefaultStartupSeams();
        seams.pause = [](double) { DoEvents(); };
        main_ = StartUp("", seams).mainWindow;
        ASSERT_NE(main_, nullptr);
        shots_ = test::ArtifactDir() + "/layout/";
        QDir().mkpath(QString::fromStdString(shots_));
    }

    void TearDown() override {
        SetModalRunner(nullptr);
        ScriptedUi().Clear();
        test::CloseRunningProgram(main_, cwd_);
    }

    // Audits a window in the state it shows, then in each of its states; saves a picture of each.
    void AuditWindow(const QString& form, QWidget& w, const std::vector<WindowState>& states, const std::string& tag) {
        audited_.insert(form);
        auto one = [&](const QString& state) {
            QApplication::processEvents();
            LayoutAudit a;
            a.Check(state.isEmpty() ? form : form + QStringLiteral(" (") + state + QStringLiteral(")"), &w);
            for (const Finding& f : a.findings) (Pending(form) ? pending_ : findings_).push_back(f);
            const QImage shot = w.grab().toImage();
            EXPECT_FALSE(shot.isNull()) << form.toStdString();
            EXPECT_EQ(shot.size(), w.size() * shot.devicePixelRatio()) << form.toStdString();
            // A window drawn at all shows more than one colour.
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height() && colours.size() < 3; y += 3)
                for (int x = 0; x < shot.width() && colours.size() < 3; x += 3) colours.insert(shot.pixel(x, y));
            EXPECT_GE(colours.size(), 2u) << form.toStdString();
            QString file = form + tag.c_str();
            if (!state.isEmpty()) file += QStringLiteral("-") + state;
            shot.save(QString::fromStdString(shots_) + file.replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
        };
        if (!w.isVisible()) w.show();
        one({});
        for (const WindowState& s : states) {
            s.enter(w);
            one(QString::fromUtf8(s.name));
        }
    }

    // ---- Opening the windows ----

    // One row of the window table: how a user opens the window on the sample, the states to
    // audit besides the first, and (for a modal window) what opens further windows from it.
    struct WindowRow {
        const char* form;
        std::function<void()> open;
        std::vector<WindowState> states;
        std::function<void(QDialog&)> inside;
    };

    static QString ClassOf(const QWidget& w) {
        QString c = QString::fromLatin1(w.metaObject()->className());
        const int at = c.lastIndexOf(QLatin1String("::"));
        return at < 0 ? c : c.mid(at + 2);
    }

    const WindowRow* RowOf(const QString& form) const {
        for (const WindowRow& r : rows_)
            if (form == QLatin1String(r.form)) return &r;
        return nullptr;
    }

    // Audits a window of the table once per pass, then opens what it leads to.
    void Catch(QWidget& w) {
        const QString form = ClassOf(w);
        const WindowRow* row = RowOf(form);
        if (!row || caught_.count(&w)) return;
        caught_.insert(&w);
        AuditWindow(form, w, row->states, tag_);
        if (auto* d = qobject_cast<QDialog*>(&w); d && row->inside) row->inside(*d);
    }

    // Chooses a main-window menu item, as the user does (it must be enabled).
    void Trigger(const char* name) {
        QAction* a = main_->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name << " is greyed";
        a->trigger();
    }

    // Opens every window of the table and audits it; a window that did not show is a failure.
    void AuditAll(const std::string& tag) {
        tag_ = tag;
        // Modal windows: through the one runner.
        SetModalRunner([this](QDialog& d) {
            Catch(d);
            return int(QDialog::Rejected);
        });
        // Windows that run their own modal loop: caught once they show, then closed.
        QTimer catcher;
        QObject::connect(&catcher, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (!d || !d->isVisible() || !d->isModal() || caught_.count(d)) continue;
                if (!RowOf(ClassOf(*d))) continue;
                Catch(*d);
                d->reject();
            }
        });
        catcher.start(25);
        for (const WindowRow& row : rows_) {
            SCOPED_TRACE(row.form);
            ScriptedUi().Clear();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (row.open) row.open();
            DoEvents();
            // Modeless windows: audited where they show, then closed.
            std::vector<QWidget*> shown;
            for (QWidget* w : QApplication::allWidgets())
                if (ClassOf(*w) == QLatin1String(row.form) && w->isVisible() && !caught_.count(w)) shown.push_back(w);
            for (QWidget* w : shown) {
                Catch(*w);
                if (w != main_.data() && !qobject_cast<frmPic*>(w)) w->close();
            }
            DoEvents();
            // Windows closed above go now, before the next row opens its own.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            caught_.clear();
        }
        catcher.stop();
        SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
    }

    // The unit, network and system names of the open network all made the same name.
    void NamesOf(const char* utf8Name) {
        const std::string text = L(utf8Name);
        for (size_t i = 1; i < Units.size(); ++i) Units[i].Name = FixedWidthText(text, UnitNameWidth);
        for (size_t i = 1; i < Nets.size(); ++i) Nets[i].Name = FixedWidthText(text, NetNameWidth);
        for (size_t i = 1; i < Systems.size(); ++i) Systems[i].Name = FixedWidthText(text, SystemNameWidth);
    }


    // Shows a new window of type T, deleted when the audit closes it.
    template <class T, class... A>
    static void ShowNew(A&&... args) {
        auto* w = new T(std::forward<A>(args)...);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }

    // The main window at the width it opens with, then with the cursor over the map and a status
    // text, at a wider and a much wider width, and back at its first width for the windows after it.
    static std::vector<WindowState> MainWindowStates() {
        auto first = std::make_shared<QSize>();
        auto wider = [first](double factor) {
            return [first, factor](QWidget& w) {
                if (first->isEmpty()) *first = w.size();
                w.resize(int(first->width() * factor), first->height());
                QApplication::processEvents();
            };
        };
        return {
            {"readout", [first](QWidget& w) {
                 if (first->isEmpty()) *first = w.size();
                 // The readout alone: the elevation matrix window it would also fill has its own row.
                 QAction* matrix = static_cast<frmMain&>(w).mnuViewGrid;
                 const bool matrixOn = matrix->isChecked();
                 matrix->setChecked(false);
                 CursorReadout((MapCorners.lon1 + MapCorners.lon2 + MapCorners.lon3 + MapCorners.lon4) / 4,
                               (MapCorners.lat1 + MapCorners.lat2 + MapCorners.lat3 + MapCorners.lat4) / 4, false);
                 matrix->setChecked(matrixOn);
                 SetStatusText(L("Gravando configurações..."));
             }},
            {"wider", wider(1.5)},
            {"much wider", wider(3)},
            {"first width", wider(1)},
        };
    }

    // Every window of the program and how a user opens it on the sample network.
    std::vector<WindowRow> Table() {
        frmMain* m = main_.data();
        auto pic = [] { return PictureWindows().empty() ? nullptr : PictureWindows().front(); };
        return {
            {"frmMain", nullptr, MainWindowStates(), {}},
            {"frmPic", nullptr, {}, {}},
            {"frmLink", [this] { Trigger("mnuRadioLink"); },
             {{"readout", [](QWidget& w) {
                   auto& l = static_cast<frmLink&>(w);
                   l.Picture1_MouseDown(1, 0, std::max(1.0f, float(PathProfile.size() > 1 ? PathProfile[1] / 2 : 1)), 0);
               }}},
             {}},
            {"frmExport", [] {
                 if (frmLink* l = ShowLinkWindow()) {
                     l->menu1_Click(3);
                     CloseLinkWindow();
                 }
             }, {}, {}},
            {"frmSunit", [this] { Trigger("mnuSunit"); },
             {{"absolute", [](QWidget& w) {
                   auto& d = static_cast<frmSunit&>(w);
                   d.Option2(2)->click();
                   d.Option1(1)->click();
               }}},
             {}},
            {"frmAntenna", [this] { Trigger("mnuAntenna"); }, {}, {}},
            {"frmPreferences", [this] { Trigger("mnuPreferences"); },
             {{"Atualização", [](QWidget& w) { static_cast<frmPreferences&>(w).List1->setCurrentRow(1); }},
              {"SRTM", [](QWidget& w) { static_cast<frmPreferences&>(w).List1->setCurrentRow(2); }},
              {"Cobertura terrestre", [](QWidget& w) { static_cast<frmPreferences&>(w).List1->setCurrentRow(3); }},
              {"OpenStreetMap", [](QWidget& w) { static_cast<frmPreferences&>(w).List1->setCurrentRow(4); }},
              {"Proxy", [](QWidget& w) { static_cast<frmPreferences&>(w).List1->setCurrentRow(0); }}},
             {}},
            {"frmData", [this] { Trigger("mnuData"); },
             {{"banco de dados", [](QWidget& w) { static_cast<frmData&>(w).Option1(1)->click(); }},
              {"Cobertura terrestre", [](QWidget& w) { static_cast<frmData&>(w).Command5_Click(1); }},
              {"Dados de altitude", [](QWidget& w) { static_cast<frmData&>(w).Command5_Click(0); }}},
             {}},
            {"frmNet", [this] { Trigger("mnuFileNet"); },
             {{"Topologia", [](QWidget& w) { static_cast<frmNet&>(w).Command4_Click(1); }},
              {"Membros", [](QWidget& w) { static_cast<frmNet&>(w).Command4_Click(2); }},
              {"Sistemas", [](QWidget& w) { static_cast<frmNet&>(w).Command4_Click(3); }},
              {"Estilo", [](QWidget& w) { static_cast<frmNet&>(w).Command4_Click(4); }}},
             {}},
            {"frmUnit", [this] {
                 CurrentUnit = 1;
                 Trigger("mnuFileUnit");
             }, {},
             [](QDialog& d) {
                 auto& u = static_cast<frmUnit&>(d);
                 u.Command19_Click();
                 u.Command20_Click();
                 u.Command13_Click();
             }},
            {"frmUnitTag", nullptr, {}, {}},  // from the unit window's description "+"
            {"frmIcon", nullptr, {}, {}},     // from the unit window's icon "+"
            {"frmUnitEx", nullptr, {}, {}},   // from the unit window's "Importar"
            {"frmManager", [this] { Trigger("mnuManager"); }, {}, {}},
            {"frmNewNet", [m] { ShowNewNetwork(m); }, {}, {}},
            {"frmSaveNet", [m] { ShowSaveNetwork(m); }, {}, {}},
            {"frmCSV", [m] { ShowCsvSeparator(m); }, {}, {}},
            {"frmMapPro", [this] { Trigger("mnuFileMap"); }, {}, {}},
            {"frmCity", [m] { ShowNew<frmCity>(m); }, {}, {}},
            {"frmPicPro", [m, pic] {
                 CurrentPicture = pic();
                 ShowNew<frmPicPro>(m);
             }, {}, {}},
            {"frmColors", [m] { ShowColorScaleDialog(m); }, {}, {}},
            {"frm3Dpic", [m] { ShowNew<frm3Dpic>(m); }, {}, {}},
            {"frmObs", [m] { ShowNew<frmObs>(m); }, {}, {}},
            {"frmAnimate", [m] { OpenAnimateWindow(m).show(); },
             {{"paused", [](QWidget& w) { static_cast<frmAnimate&>(w).Command1->setText(ToQ(L("Reproduzir"))); }}},
             {}},
            {"frmCustom", [m, pic] {
                 if (frmPic* p = pic()) ShowCustomGeoref(p, m);
             }, {}, {}},
            {"frmGrid", [m] { ShowElevationMatrix(ElevationMatrixTexts{}, m, [] {}); },
             {{"enlarged", [](QWidget& w) { static_cast<frmGrid&>(w).Command1_Click(); }},
              {"small", [](QWidget& w) { static_cast<frmGrid&>(w).Command1_Click(); }}},
             {}},
            {"frmPng", [] { ShowPngOptions(); }, {}, {}},
            {"frmFull", [this] { Trigger("mnuViewFull"); }, {}, {}},
            {"frmPrint", [m, pic] {
                 CurrentPicture = pic();
                 ShowNew<frmPrint>(m);
             }, {}, {}},
            {"frmCoor", [this] { Trigger("mnuCoor"); }, {}, {}},
            {"frmMenu", [this] { Trigger("mnuTool"); }, {}, {}},
            {"frmReport", [m] { ShowNew<frmReport>(m); }, {}, {}},
            {"frmDMS", [m] {
                 float lon = -43.1f, lat = -22.7f;
                 EnterCoordinates(m, lon, lat);
             }, {}, {}},
            {"frmAbout", [this] { Trigger("mnuHelpAbout"); }, {}, {}},
            {"frmSplash", [] { ShowSplash(); }, {}, {}},
            {"frmConversion", [this] { Trigger("mnuMetric"); }, {}, {}},
            {"frmCoverage", [this] { Trigger("mnuCov_0"); }, {}, {}},
            {"frmCombine", [this] { Trigger("mnuCov_1"); }, {}, {}},
            {"frmInterference", [this] { Trigger("mnuCov_2"); }, {}, {}},
            {"frmFresnel", [this] { Trigger("mnuCov_3"); }, {}, {}},
            {"frmVisual", [this] { Trigger("mnuVisualCoverage"); }, {}, {}},
            {"frmHorizon", [this] { Trigger("mnuHorizon"); }, {}, {}},
            {"frmShadow", [this] { Trigger("mnuShadow"); }, {}, {}},
            {"frmCircle", [this] { Trigger("mnuCircle"); },
             {{"other step", [](QWidget& w) { static_cast<frmCircle&>(w).Option2[4]->click(); }},
              {"unit centre", [](QWidget& w) { static_cast<frmCircle&>(w).Option3[2]->click(); }}},
             {}},
            {"frmScale", [m, pic] { ShowNew<frmScale>(pic(), m); }, {}, {}},
            {"frmDrawGrid", [this] { Trigger("mnuGRll"); },
             {{"UTM", [](QWidget& w) { static_cast<frmDrawGrid&>(w).Option1[2]->click(); }},
              {"QRA", [](QWidget& w) { static_cast<frmDrawGrid&>(w).Option1[1]->click(); }}},
             {}},
            {"frmFox", [m] { ShowNew<frmFox>(m); }, {}, {}},
            {"frmStrat", [m] { ShowNew<frmStrat>(m); }, {}, {}},
            {"frmFlood", [this] { Trigger("mnuFlood"); }, {}, {}},
            {"frmContour", [m] { ShowNew<frmContour>(m); },
             {{"bold", [](QWidget& w) { static_cast<frmContour&>(w).Command4_Click(); }}},
             {}},
            {"frmKeep", [m] { ShowNew<frmKeep>(m, L("Sombra")); }, {}, {}},
            {"frmObject", [this] { Trigger("mnuObject"); }, {}, {}},
            {"frmHaat", [this] { Trigger("mnuHaat"); }, {}, {}},
            {"frmBestSites", [this] { Trigger("mnuCov_5"); }, {}, {}},
            {"frmRoute", [this] { Trigger("mnuCov_6"); }, {}, {}},
            {"frmMerge", [this] { Trigger("mnuEditMerge"); },
             {{"other picture", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(0); }},
              {"files", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(1); }},
              {"Terraserver", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(2); }},
              {"Yahoo", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(3); }},
              {"Toporama", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(4); }},
              {"land cover with legend", [](QWidget& w) {
                   auto& d = static_cast<frmMerge&>(w);
                   d.Source_Click(5);
                   SetCheckValue(d.Check1, 1);
               }},
              {"ADRG", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(6); }},
              {"VirtualEarth", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(8); }},
              {"National Map", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(9); }},
              {"Google", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(10); }},
              {"OpenStreetMap", [](QWidget& w) { static_cast<frmMerge&>(w).Source_Click(11); }}},
             {}},
            {"frmRotate", [this] { Trigger("mnuRot"); }, {}, {}},
            {"frmGPS", [this] { Trigger("mnuGPS"); },
             {{"TCP", [](QWidget& w) { static_cast<frmGPS&>(w).Option3(1)->click(); }}},
             {}},
            {"frmDebug", [this] { Trigger("mnuMonitor"); }, {}, {}},
            {"frmAPRS", [this] { Trigger("mnuAPRS"); },
             {{"feed on", [](QWidget& w) { static_cast<frmAPRS&>(w).Check1->click(); }},
              {"heard station", [](QWidget& w) {
                   auto& d = static_cast<frmAPRS&>(w);
                   TakeAprsBytes("\r\nPY2ABC-9>APRS,WIDE1-1,WIDE2-1,qAR,PY2XYZ-10:!2330.00S/04630.00W>"
                                 "Movel 145.550\r\n");
                   d.Command3_Click();
                   d.List1->setCurrentRow(0);
               }}},
             {}},
        };
    }

    std::vector<WindowRow> rows_;
    std::set<QWidget*> caught_;
    std::string tag_;

    std::string bin_, folder_, shots_;
    QString cwd_;
    QPointer<frmMain> main_;
    std::set<QString> audited_;
    std::vector<Finding> findings_, pending_;
};


// The window classes declared under src/.
std::set<QString> WindowClassesInSources() {
    std::set<QString> out;
    const QRegularExpression decl(QStringLiteral("^class\\s+(frm\\w+)\\s*(final\\s*)?:\\s*public"),
                                  QRegularExpression::MultilineOption);
    QDirIterator it(QString::fromStdString(std::string(testpaths::SourceDir()) + "/src"), {QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = decl.globalMatch(text); m.hasNext();) out.insert(m.next().captured(1));
    }
    return out;
}

TEST_F(Layout, EveryWindowFitsItsTextsAtTheProgramFont) {
    rows_ = Table();
    const std::set<QString> classes = WindowClassesInSources();
    EXPECT_GE(classes.size(), 40u);
    for (const QString& c : classes) EXPECT_NE(RowOf(c), nullptr) << c.toStdString() << " has no row in the window table";

    AuditAll("");
    // Names of 20 accented capitals in every list.
    NamesOf("ÂÊÎÔÛÂÊÎÔÛÂÊÎÔÛÂÊÎÔÛ");
    AuditAll("-A");
    // Names of 20 "W", the widest letter: reported, not failed, where a window's fixed size holds
    // no list that wide.
    const size_t beforeW = findings_.size();
    NamesOf("WWWWWWWWWWWWWWWWWWWW");
    AuditAll("-W");
    std::set<std::string> wide;
    for (size_t i = beforeW; i < findings_.size(); ++i) wide.insert(Describe({findings_[i]}));
    findings_.resize(beforeW);
    for (const WindowRow& r : rows_) EXPECT_TRUE(audited_.count(QString::fromLatin1(r.form))) << r.form << " did not open";

    std::set<std::string> failed, waiting;
    for (const Finding& f : findings_) failed.insert(Describe({f}));
    for (const Finding& f : pending_) waiting.insert(Describe({f}));
    std::string all;
    for (const std::string& f : failed) all += f;
    EXPECT_TRUE(failed.empty()) << failed.size() << " findings:\n" << all;
    std::string later;
    for (const std::string& f : waiting) later += f;
    for (const PendingRow& p : kPending) {
        const bool fits = later.find(std::string("  ") + p.form) == std::string::npos;
        std::cout << (fits ? "now fits, its pending row can go: " : "pending: ") << p.form << " (" << p.reason << ")\n";
    }
    if (!later.empty()) std::cout << later;
    if (!wide.empty()) std::cout << "names of 20 \"W\" cut:\n";
    for (const std::string& f : wide) std::cout << f;
}

TEST_F(Layout, TheAuditSeesAControlMovedOutOfItsFrameOrMadeNarrower) {
    frmSunit w(main_);
    w.show();
    QApplication::processEvents();
    LayoutAudit clean;
    clean.Check(QStringLiteral("frmSunit"), &w);
    ASSERT_TRUE(clean.findings.empty()) << Describe(clean.findings);

    // A control moved 5 px past its frame's right edge.
    QGroupBox* frame = nullptr;
    for (QGroupBox* g : w.findChildren<QGroupBox*>())
        if (g->isVisible() && !g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) frame = g;
    ASSERT_NE(frame, nullptr);
    QWidget* inside = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
    const QRect kept = inside->geometry();
    inside->move(frame->width() - inside->width() + 5 - 1, kept.y());
    LayoutAudit moved;
    moved.Check(QStringLiteral("frmSunit"), &w);
    bool named = false;
    for (const Finding& f : moved.findings) named = named || (f.control == Name(inside) && f.what.contains(QLatin1String("outside")));
    EXPECT_TRUE(named) << Describe(moved.findings);
    inside->setGeometry(kept);

    // The tightest caption made 10 px narrower.
    ASSERT_NE(clean.tightest, nullptr);
    ASSERT_LT(clean.smallestSlackPx, 10);
    QWidget* tight = clean.tightest;
    tight->resize(tight->width() - 10, tight->height());
    LayoutAudit narrow;
    narrow.Check(QStringLiteral("frmSunit"), &w);
    named = false;
    for (const Finding& f : narrow.findings) named = named || (f.control == Name(tight) && f.what.contains(QLatin1String("needs")));
    EXPECT_TRUE(named) << Describe(narrow.findings);
}

// A path's UTF-8 read as 1252 is seen in a caption, a title, a line edit and a list item; the
// same texts written right pass.
TEST(LayoutAuditSelfTest, SeesUtf8ReadAs1252) {
    const QString path = QStringLiteral("/home/jo\u00E3o/\u00C1rea de Trabalho/sample.map");
    const QString wrong = QString::fromLatin1(path.toUtf8());  // "joÃ£o", "Ã\u0081rea"
    const QString wrong1252 = QStringLiteral("Fonte: /home/jo\u00C3\u201Eo");  // "Ä" read as 1252
    struct Case {
        const char* what;
        std::function<void(QWidget&, const QString&)> put;
    } cases[] = {
        {"label", [](QWidget& w, const QString& t) { (new QLabel(t, &w))->setObjectName("Label1"); }},
        {"title", [](QWidget& w, const QString& t) { w.setWindowTitle(t); }},
        {"line edit", [](QWidget& w, const QString& t) { (new QLineEdit(t, &w))->setObjectName("Text1"); }},
        {"list item", [](QWidget& w, const QString& t) {
             auto* l = new QListWidget(&w);
             l->addItem(QStringLiteral("ok"));
             l->addItem(t);
         }},
        {"combo item", [](QWidget& w, const QString& t) {
             auto* c = new QComboBox(&w);
             c->addItem(QStringLiteral("ok"));
             c->addItem(t);
         }},
    };
    for (const Case& c : cases) {
        for (const QString& text : {wrong, wrong1252, path}) {
            SCOPED_TRACE(std::string(c.what) + " " + text.toStdString());
            QWidget w;
            w.resize(2000, 400);
            c.put(w, text);
            LayoutAudit audit;
            audit.Check(QStringLiteral("probe"), &w);
            bool seen = false;
            for (const Finding& f : audit.findings) seen = seen || f.what.contains(QLatin1String("1252"));
            EXPECT_EQ(seen, text != path) << Describe(audit.findings);
        }
    }
}

}  // namespace vantrel
