/*
 * Lets the user pick a city from cities.dat and makes its position the map centre in
 * MapHeaderCopy. The constructor builds and connects the widgets, then Form_Load reads the file
 * into a sorted list. No separate table of cities is kept: the text of a list entry carries name,
 * latitude and longitude, joined by CityListEntry and taken apart again in List1_Click. A
 * selection only updates the members and the label; the centre is written when OK is pressed, and
 * Cancel leaves it alone.
 */
#include "terrain/frmCity.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "geo/postext.h"
#include "terrain/elevmap.h"
#include "toolkit/fonttable.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Blanks between the name and the first tab, enough to push the coordinates past the visible width
// of the list. This works together with the scroll bar being off and the elide mode being
// ElideNone, which keeps an ellipsis from showing on these overlong texts.
constexpr int kNameBlanks = 100;

// A longitude as the list shows it: up to 7 significant digits, "." as separator.
std::string LonText(float lon) { return QString::number(static_cast<double>(lon), 'g', 7).toStdString(); }

// The first five letters of the product name, lower-cased: the mark of a header line (the same
// for every program of the product, so not the running program's own long name).
constexpr const char* kHeaderMark = "vantr";

// Orders entries by the collation of the user's language without regard to case, as a sorted
// list box does.
class CityItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        static const QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        // The whole entry is compared, coordinates included. Texts the collator holds equal fall
        // back to a plain comparison without case.
        const int r = collator.compare(text(), other.text());
        if (r != 0) return r < 0;
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

// List1_Click depends on this layout: the first tab ends the name and the second ends the
// latitude. The latitude stays as the file wrote it, while the longitude is formatted anew because
// its sign may have been turned.
std::string CityListEntry(const std::string& name, const std::string& latField, float lon) {
    return name + std::string(kNameBlanks, ' ') + '\t' + latField + '\t' + LonText(lon);
}

frmCity::frmCity(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCity"));
    setWindowTitle(ToQ(L("Cidades")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(MapFont("System", 9.75, true, false));
    List1->setSortingEnabled(true);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setTextElideMode(Qt::ElideNone);
    List1->setMinimumSize(260, 260);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumHeight(3 * fontMetrics().height() + 4);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command3 = new QPushButton(ToQ(L("OK")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setDefault(true);
    Command3->setAutoDefault(true);
    Command4 = new QPushButton(ToQ(L("Cancelar")), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    // With auto-default off, Cancel does not become the default button on getting the focus, so
    // Enter still means OK.
    Command4->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command3);
    buttons->addWidget(Command4);
    auto* top = new QVBoxLayout(this);
    top->addWidget(List1, 1);
    top->addWidget(Label1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { List1_Click(); });
    // Clicking the row that is already current changes no row, so this second signal is what
    // refreshes the label then.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { List1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Esc reaches reject(), the cancel button's action as well.
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    Form_Load();

    // Sized only after Form_Load, since translated captions can change the width needed.
    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmCity::Form_Load() {
    TranslateForm(this);
    const int previousBusy = BusyState;
    BusyState = 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    std::vector<QListWidgetItem*> items;
    const std::string path = FindFileNoCase(ProgramFolder() + "cities.dat");
    QFile file(QString::fromStdString(path));
    if (!path.empty() && file.open(QIODevice::ReadOnly)) {
        double sign = -1;
        bool listed = false;
        std::vector<std::string> f;
        while (!file.atEnd() && file.error() == QFileDevice::NoError) {
            const int n = ReadDelimitedLine(file, f, 1, 5, sep::Comma);
            // The header mark counts only before the first listed city. Without it longitudes are
            // negated: a field of 34.9 is listed as -34.9, and with the mark it stays 34.9.
            if (!listed && LowerAscii(f[1]).rfind(kHeaderMark, 0) == 0) sign = 1;
            if (n < 4) continue;
            const float lon = static_cast<float>(Val(f[3]) * sign);
            items.push_back(new CityItem(ToQ(CityListEntry(f[4], f[2], lon))));
            listed = true;
        }
        DoEvents();
    }
    // Added in one batch so the sorted list orders them once.
    List1->setUpdatesEnabled(false);
    // The list widget takes ownership of the items here; until then only the vector holds them.
    for (QListWidgetItem* item : items) List1->addItem(item);
    List1->setUpdatesEnabled(true);
    // Should this change the row, List1_Click runs and blanks the label, so the members are reset
    // and the count is written afterwards.
    List1->setCurrentRow(-1);
    CityLat = 0;
    CityLon = 0;
    CityName.clear();
    Label1->setText(ToQ(std::to_string(List1->count()) + L(" entradas")));

    QApplication::restoreOverrideCursor();
    // A task that ran when the picker opened keeps running.
    BusyState = previousBusy;
}

// Gives an empty string for row -1, the current row when nothing is selected.
std::string frmCity::Entry(int i) const {
    if (i < 0 || i >= List1->count()) return {};
    return FromQ(List1->item(i)->text());
}

void frmCity::List1_Click() {
    const std::string entry = Entry(List1->currentRow());
    const size_t tab1 = entry.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? std::string::npos : entry.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {
        Label1->setText(QString());
        return;
    }
    // For "Recife", 100 blanks, tab, "-8.05", tab, "-34.9", tab1 is 106 and tab2 is 112, so five
    // characters from 107 on give the latitude.
    CityLat = static_cast<float>(Val(entry.substr(tab1 + 1, tab2 - tab1 - 1)));
    CityLon = static_cast<float>(Val(entry.substr(tab2 + 1)));
    CityName = TrimText(entry.substr(0, tab1));
    const std::string lat = LatToDms(CityLat);
    const std::string lon = LonToDms(CityLon);
    Label1->setText(ToQ(CityName + "\n" + lat + " " + lon + "\n" + PositionText(CityLon, CityLat)));
}

// Only the working copy changes here; ExtractMap later assigns it to MapHeader.
void frmCity::Command3_Click() {
    MapHeaderCopy.MapCenterLon = CityLon;
    MapHeaderCopy.MapCenterLat = CityLat;
    accept();
}

void frmCity::Command4_Click() { reject(); }

}  // namespace vantrel
