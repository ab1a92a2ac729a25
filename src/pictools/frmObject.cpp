/*
 * Edits one object file, either labels or the points of a line, as a list of comma-separated text
 * lines, where the list itself is the data and the fields show the line in focus. Creating or
 * loading a file fills the list and ends in updatefile, which sets the fields up for the file kind
 * and calls updatelist to show the focused entry. An edit goes the other way: SetLabel or SetLine
 * rebuilds the whole line from the fields. FillingFields must be set while code fills widgets, or
 * the change handlers would write half-filled fields back. Saving and drawing both take the lines
 * through SaveObject.
 */
#include "pictools/frmObject.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictools/objectfile.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/objects.h"
#include "pictures/picnav.h"
#include "pictures/siglayer.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// The single editor window. It is created with WA_DeleteOnClose, so an accepted close deletes it
// and this pointer turns null by itself; the functions at the end of the file rely on that.
QPointer<frmObject> g_editor;

// Each list item keeps its line's bytes (a language text) beside the text it shows.
constexpr int kLineBytesRole = Qt::UserRole + 1;

// What putWaypoint reads and changes of the editor: its list, selection and segment state. A
// line selected here also becomes the focused one, so the fields and their edits follow it.
class ListAccess final : public ObjectEditorAccess {
public:
    explicit ListAccess(frmObject& w) : w_(w) {}
    bool Minimised() const override { return w_.isMinimized(); }
    int Count() const override { return w_.LineCount(); }
    std::string Line(int i) const override { return w_.ListLine(i); }
    void SetLine(int i, const std::string& text) override { w_.SetListLine(i, text); }
    void AddLine(const std::string& text) override { w_.AddListLine(text); }
    bool Selected(int i) const override {
        // item() gives null for a row outside the list, so an index out of range reads as not
        // selected.
        const QListWidgetItem* item = w_.List1->item(i);
        return item && item->isSelected();
    }
    // Switching on adds the row to the selection and leaves other selected rows as they are.
    // Switching off takes the row out of the selection but leaves the focus where it was.
    void SetSelected(int i, bool on) override {
        QListWidgetItem* item = w_.List1->item(i);
        if (!item) return;
        if (on)
            w_.List1->setCurrentRow(i, QItemSelectionModel::Select);
        else
            item->setSelected(false);
    }
    // NoUpdate moves the focus without touching the selection, so no selection signal comes from
    // it and the fields are not refreshed by this call.
    void SetCurrent(int i) override { w_.List1->setCurrentRow(i, QItemSelectionModel::NoUpdate); }
    int16_t FileKind() const override { return ObjectFileKind; }
    // Handed out by reference, so the caller can read the flag raised by Command6_Click and also
    // reset it.
    bool& wsns() override { return w_.wsns; }
    bool Metric() const override { return w_.Metric; }
    // Returns true, after telling the user, once the list holds kMaxObjectLines lines; header
    // lines count too. AddLine does not check the limit itself, so the question has to come before
    // the line is added.
    bool RefuseWhenFull() override {
        if (w_.LineCount() < kMaxObjectLines) return false;
        // The load's message: a file of more lines would not load back whole.
        LangMsgBox(SystemErrorText(EFBIG) + "\r\n" + PathShown(w_.ObjectFilePath), mb::Critical);
        return true;
    }

private:
    frmObject& w_;
};

QPushButton* NamedButton(const QString& name, const std::string& caption, QWidget* parent) {
    auto* b = new QPushButton(ToQ(caption), parent);
    b->setObjectName(name);
    // In a QDialog a push button is auto-default otherwise, and Enter pressed in one of the fields
    // would then click a button.
    b->setAutoDefault(false);
    return b;
}

QLabel* NamedLabel(const QString& name, const std::string& caption, QWidget* parent) {
    auto* l = new QLabel(ToQ(caption), parent);
    l->setObjectName(name);
    return l;
}

QFrame* Swatch(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    f->setFixedSize(36, 20);
    // SetSwatch colours the frame through its palette's Window colour, and that colour is painted
    // only with the background fill on.
    f->setAutoFillBackground(true);
    return f;
}

// An RGB number in upper-case hexadecimal without leading zeros ("FF", "0").
std::string HexColour(int32_t colour) {
    // Eight digits and the final zero are the longest result of a 32-bit number, so 16 bytes are
    // enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(colour));
    return buf;
}

// A decimal RGB number of a file limited to a 24-bit colour.
int32_t ColourNumber(const std::string& text) {
    // The limits are applied to the double before the conversion, because converting a value
    // outside the int range is undefined. 16777215 is 0xFFFFFF, so "20000000" becomes 16777215 and
    // "-5" becomes 0.
    const double v = Val(text);
    return static_cast<int32_t>(std::clamp(v, 0.0, 16777215.0));
}

// The creation date and time written into a new line file (the user's short formats).
std::string NowText() {
    const QLocale loc;
    return FromQ(loc.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 loc.toString(QTime::currentTime(), QLocale::ShortFormat));
}

// The folder new object files are proposed in: the object folder with a trailing "/", or the
// program's "object" folder when there is no such folder.
std::string ProposedFolder() {
    // Both results end in "/", since NewFile appends a bare file name to what comes back.
    std::string folder = NormalizePath(TrimText(ObjectFolder));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (folder.empty() || !QFileInfo(PathToQ(folder)).isDir()) return ProgramFolder() + "object/";
    return folder;
}

// What a KML import says of the coordinate tuples it left out.
std::string SkippedNote(int skipped, const std::string& path) {
    return std::to_string(skipped) +
           (skipped == 1 ? L(" coordenada de ") + PathShown(path) + L(" foi ignorada")
                         : L(" coordenadas de ") + PathShown(path) + L(" foram ignoradas")) +
           L(": cada uma deve ter longitude, latitude e, se houver, altitude, separadas por vírgulas.");
}

}  // namespace

// The access object is made before any widget exists. That works because its constructor just
// stores the reference; its methods need List1, which is created further down.
frmObject::frmObject(QWidget* owner) : QDialog(owner), access_(std::make_unique<ListAccess>(*this)) {
    setObjectName(QStringLiteral("frmObject"));
    // An accepted close destroys the window, so it must live on the heap and no plain pointer to
    // it may be kept across a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setModal(false);
    setWindowTitle(ToQ(L("Editor de objetos")));

    // Menus.
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    // Keeps the menu inside the window on platforms that would otherwise move it to a bar shared
    // by the whole desktop.
    MenuBar->setNativeMenuBar(false);
    mnuFile = MenuBar->addMenu(ToQ(L("&Arquivo")));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = mnuFile->addMenu(ToQ(L("&Novo")));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuLine = mnuNew->addAction(ToQ(L("&Linhas")));
    mnuLine->setObjectName(QStringLiteral("mnuLine"));
    mnuLabel = mnuNew->addAction(ToQ(L("&Rótulos")));
    mnuLabel->setObjectName(QStringLiteral("mnuLabel"));
    mnuLoad = mnuFile->addAction(ToQ(L("&Carregar")));
    mnuLoad->setObjectName(QStringLiteral("mnuLoad"));
    mnuSave = mnuFile->addAction(ToQ(L("&Gravar")));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuExit = mnuFile->addAction(ToQ(L("&Sair")));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuDraw = MenuBar->addAction(ToQ(L("&Mostrar")));
    mnuDraw->setObjectName(QStringLiteral("mnuDraw"));

    // The list and its summary.
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // Several lines can be selected at once for deleting; the entry fields are shown when exactly
    // one is.
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setMinimumSize(260, 300);
    Label1 = NamedLabel(QStringLiteral("Label1"), std::string(), this);

    // The fields.
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Command1 = NamedButton(QStringLiteral("Command1"), L("Cor"), Frame1);
    Shape1 = Swatch(QStringLiteral("Shape1"), Frame1);
    Command2 = NamedButton(QStringLiteral("Command2"), L("Cor de fundo"), Frame1);
    Shape2 = Swatch(QStringLiteral("Shape2"), Frame1);
    Check1 = new QCheckBox(ToQ(L("Transparente")), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Label4 = NamedLabel(QStringLiteral("Label4"), L("Largura"), Frame1);
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFixedWidth(40);
    // The index is the field's meaning everywhere below: 0 latitude, 1 longitude, 2 sequence or
    // label text, 3 altitude. updatefile changes the captions of 2 and 3 to suit the file kind.
    const char* fieldNames[4] = {"Latitude", "Longitude", "Seqüência", "Altitude(m)"};
    for (int i = 0; i < 4; ++i) {
        Label2.Add(i, NamedLabel(QStringLiteral("Label2_%1").arg(i), L(fieldNames[i]), Frame1));
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1.Add(i, box);
    }
    EnableConversionClick(Text1(3), 1);
    // The position buttons stand where the text goes around the point.
    Frame2 = new QGroupBox(ToQ(L("Posição")), Frame1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* positions = new QGridLayout(Frame2);
    // Row and column of each button in a 3 by 3 grid: 0 is bottom right, 1 top right, 2 top left,
    // 3 bottom left and 4 the centre. The index is the number stored in the label line, so
    // reordering the cells changes what existing files show.
    const int cell[5][2] = {{2, 2}, {0, 2}, {0, 0}, {2, 0}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        auto* o = new QRadioButton(Frame2);
        o->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option1.Add(i, o);
        positions->addWidget(o, cell[i][0], cell[i][1], Qt::AlignCenter);
    }
    Check2 = new QCheckBox(ToQ(L("Mostrar pontos")), Frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setChecked(true);
    Command3 = NamedButton(QStringLiteral("Command3"), L("Adicionar"), Frame1);
    Command4 = NamedButton(QStringLiteral("Command4"), L("Apagar"), Frame1);
    Command5 = NamedButton(QStringLiteral("Command5"), L("Encontrar próxima seqüência"), Frame1);
    Command6 = NamedButton(QStringLiteral("Command6"), L("Começar nova seqüência"), Frame1);

    auto* fields = new QGridLayout(Frame1);
    fields->addWidget(Command1, 0, 0);
    fields->addWidget(Shape1, 0, 1);
    fields->addWidget(Command2, 1, 0);
    fields->addWidget(Shape2, 1, 1);
    fields->addWidget(Check1, 1, 2);
    fields->addWidget(Label4, 2, 0);
    fields->addWidget(Text2, 2, 1);
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(Label2(i), 3 + i, 0);
        fields->addWidget(Text1(i), 3 + i, 1, 1, 2);
    }
    fields->addWidget(Frame2, 7, 0, 1, 3);
    fields->addWidget(Check2, 8, 0, 1, 3);
    fields->addWidget(Command3, 9, 0, 1, 3);
    fields->addWidget(Command4, 10, 0, 1, 3);
    fields->addWidget(Command5, 11, 0, 1, 3);
    fields->addWidget(Command6, 12, 0, 1, 3);
    fields->setRowStretch(13, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(List1, 1);
    left->addWidget(Label1);
    auto* top = new QHBoxLayout(this);
    top->setMenuBar(MenuBar);
    top->addLayout(left, 1);
    top->addWidget(Frame1);

    // Handlers.
    connect(mnuLine, &QAction::triggered, this, [this] { mnuLine_Click(); });
    connect(mnuLabel, &QAction::triggered, this, [this] { mnuLabel_Click(); });
    connect(mnuLoad, &QAction::triggered, this, [this] { mnuLoad_Click(); });
    connect(mnuSave, &QAction::triggered, this, [this] { mnuSave_Click(); });
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuDraw, &QAction::triggered, this, [this] { mnuDraw_Click(); });
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] { List1_Click(); });
    // textChanged also fires when code sets the text, unlike textEdited, so Text1_Change has to
    // test FillingFields itself.
    Text1.Connect(&QLineEdit::textChanged, [this](int i) { Text1_Change(i); });
    OnChange(Text2, [this] { Text2_Change(); });
    // Position and transparency are stored in label lines only, so this handler and the next do
    // nothing for a line file.
    Option1.Connect(&QRadioButton::clicked, [this](int) {
        if (!FillingFields && ObjectFileKind != 0) SetLabel();
    });
    OnClick(Check1, [this] {
        if (!FillingFields && ObjectFileKind != 0) SetLabel();
    });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });

    // Opening: no file yet, the fields out of sight, nothing to save.
    TranslateForm(this);
    ObjectFilePath = ProposedFolder();
    // The window opens at the size that shows every field, before they are put out of sight.
    Frame1->setMinimumSize(Frame1->sizeHint());
    // Direct children only: the position buttons vanish along with Frame2 without being marked
    // hidden themselves, so showing Frame2 later brings all five back.
    for (QWidget* w : Frame1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
    mnuSave->setEnabled(false);
    ShowLabel1();
    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

frmObject::~frmObject() = default;

ObjectEditorAccess& frmObject::Access() { return *access_; }

// ---- The list ----

int frmObject::LineCount() const { return List1->count(); }

// Reads the stored bytes and not the item's text, so a line comes back exactly as it was put in.
// An index outside the list gives an empty string.
std::string frmObject::ListLine(int index) const {
    const QListWidgetItem* item = List1->item(index);
    if (!item) return {};
    return item->data(kLineBytesRole).toByteArray().toStdString();
}

// Bytes and shown text have to change together: saving and the fields use the bytes, while the
// user sees the text. An index outside the list is ignored.
void frmObject::SetListLine(int index, const std::string& text) {
    QListWidgetItem* item = List1->item(index);
    if (!item) return;
    item->setData(kLineBytesRole, QByteArray::fromStdString(text));
    item->setText(ToQ(text));
}

void frmObject::AddListLine(const std::string& text) {
    auto* item = new QListWidgetItem(ToQ(text));
    item->setData(kLineBytesRole, QByteArray::fromStdString(text));
    List1->addItem(item);
}

// Copies every line, header included, in list order. This is what gets saved, drawn and compared
// for changes.
std::vector<std::string> frmObject::ListLines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(LineCount()));
    for (int i = 0; i < LineCount(); ++i) lines.push_back(ListLine(i));
    return lines;
}

// Gives -1 when no row has the focus, which IsEntry rejects.
int frmObject::FocusedLine() const { return List1->currentRow(); }

// Tells entries from header lines. A label file has one header line, so row 0 is refused and row 1
// is the first label; a line file's points start at kFirstLinePoint. The answer depends on
// ObjectFileKind, which must therefore match the list's contents.
bool frmObject::IsEntry(int index) const {
    return index >= (ObjectFileKind != 0 ? 1 : kFirstLinePoint) && index < LineCount();
}

int frmObject::SelectedCount() const {
    int n = 0;
    for (int i = 0; i < LineCount(); ++i) n += List1->item(i)->isSelected() ? 1 : 0;
    return n;
}

// Fields count from 1: in "45.5,-75.25,1,0" field 1 is the latitude and field 3 the sequence mark.
// An index outside the list gives an empty string.
std::string frmObject::getprm(int index, int n) const {
    if (index < 0 || index >= LineCount()) return {};
    return ObjectField(ListLine(index), n);
}

// Keeps the number in store, from which the lines are later built, and shows it in the frame. Red
// is the lowest byte: 255 shows as red, 65280 as green and 16711680 as blue.
void frmObject::SetSwatch(QFrame* swatch, int32_t& store, int32_t colour) {
    store = colour;
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    swatch->setPalette(pal);
}

// Shows EntryCount as it stands, so callers bring the count up to date first.
void frmObject::ShowLabel1() {
    Label1->setText(PathToQ(GetPathFileName(ObjectFilePath)) + QLatin1Char('\n') +
                    ToQ(std::to_string(EntryCount) + L(" entradas")));
}

// ---- Showing the file and the entry ----

void frmObject::updatefile() {
    FillingFields = true;
    const int n = LineCount();
    if (ObjectFileKind != 0) {
        EntryCount = std::max(0, n - 1);
        Text2->hide();
        Label4->hide();
        Label2(2)->setText(ToQ(L("Texto")));
        Frame2->setTitle(ToQ(L("Posição")));
    } else {
        EntryCount = std::max(0, n - kFirstLinePoint);
        // The style line holds the width in field 2 and the colour in field 3 as a decimal number,
        // unlike the hexadecimal colours of label lines.
        SetSwatch(Shape1, shape1_, ColourNumber(getprm(kLineStyleIndex, 3)));
        Shape2->hide();
        Command2->hide();
        SelectAllText(getprm(kLineStyleIndex, 2), Text2);
        Text2->show();
        Label4->show();
        Label2(2)->setText(ToQ(L("Seqüência")));
        Label2(3)->setText(ToQ(L("Altitude") + (Metric ? "(m)" : "(')")));
    }
    Frame2->hide();
    Label2(3)->hide();
    Text1(3)->hide();
    ShowLabel1();
    mnuSave->setEnabled(true);
    FillingFields = false;
    // Called after the flag is cleared because the flag is a plain on or off and does not nest:
    // updatelist sets it and clears it again, which would end a guard still needed here.
    updatelist();
}

// Shows the focused entry in the fields, or hides them when there is no single entry to edit. It
// runs on each selection change and after commands that alter the list, and it also moves the map
// cursor and the pictures to the entry.
void frmObject::updatelist() {
    FillingFields = true;
    const bool labels = ObjectFileKind != 0;
    const int n = LineCount();
    std::string caption = labels ? L("Rótulos") : L("Linhas");
    if (labels) {
        Label4->hide();
        Text2->hide();
        Check2->hide();
        EntryCount = std::max(0, n - 1);
    } else {
        Command1->show();
        Shape1->show();
        Label4->show();
        Text2->show();
        Check2->show();
        Check1->hide();
        EntryCount = std::max(0, n - kFirstLinePoint);
    }
    const int focused = FocusedLine();
    // Editing needs an entry in focus and exactly one selected line. With a header line in focus,
    // or two lines selected, the fields go away, so a keystroke cannot rewrite the wrong line.
    if (!IsEntry(focused) || SelectedCount() != 1) {
        for (int i = 0; i < 4; ++i) {
            Text1(i)->hide();
            Label2(i)->hide();
        }
        for (QWidget* w : {static_cast<QWidget*>(Command2), static_cast<QWidget*>(Check1), static_cast<QWidget*>(Shape2),
                           static_cast<QWidget*>(Shape1), static_cast<QWidget*>(Frame2)})
            w->hide();
        if (labels) Command1->hide();
        // Without an entry to show, adding is offered only while the file is still empty, so that
        // its first point can be placed.
        Command3->setVisible(EntryCount == 0);
        Command5->hide();
        Command6->hide();
    } else {
        double lat = 0, lon = 0;
        if (labels) {
            SetSwatch(Shape1, shape1_, HexToLong(getprm(focused, 1)));
            const std::string back = getprm(focused, 6);
            // "-1" in field 6 means no background. The stored background colour is then left
            // alone; any other value is read as a hexadecimal colour.
            if (back == "-1") {
                SetCheckValue(Check1, 1);
            } else {
                SetSwatch(Shape2, shape2_, HexToLong(back));
                SetCheckValue(Check1, 0);
            }
            Shape2->show();
            Check1->show();
            Command2->show();
            lat = Val(getprm(focused, 2));
            lon = Val(getprm(focused, 3));
            SetText(Text1(2), getprm(focused, 4));
            for (int i = 0; i < 3; ++i) {
                Text1(i)->show();
                Label2(i)->show();
            }
            const double position = Val(getprm(focused, 5));
            for (int i = 0; i < 5; ++i)
                if (position == i) SetOptionValue(Option1(i), true);
            Command5->hide();
            Command6->hide();
            Frame2->show();
            caption += " # " + std::to_string(focused);
        } else {
            lat = Val(getprm(focused, 1));
            lon = Val(getprm(focused, 2));
            SetText(Text1(2), getprm(focused, 3));
            SetText(Text1(3), getprm(focused, 4));
            for (int i = 0; i < 4; ++i) {
                Text1(i)->show();
                Label2(i)->show();
            }
            // Numbers the points from 1: the line at kFirstLinePoint is shown as "# 1".
            caption += " # " + std::to_string(focused - (kFirstLinePoint - 1));
            Command5->show();
            Command6->show();
            Frame2->hide();
        }
        SelectAllText(lat, Text1(0));
        SelectAllText(lon, Text1(1));
        Command1->show();
        Command3->show();
        Command4->show();
        Shape1->show();
        // The entry's position becomes the cursor, and every picture shows it marked.
        CursorReadout(static_cast<float>(lon), static_cast<float>(lat), false);
        // Yield lets events run, and a picture may be closed during it. The guarded pointers turn
        // null in that case and the loop passes over the closed window.
        std::vector<QPointer<frmPic>> pictures;
        for (frmPic* p : PictureWindows()) pictures.emplace_back(p);
        for (const QPointer<frmPic>& p : pictures) {
            if (p) ScrollPictureTo(*p, static_cast<float>(lat), static_cast<float>(lon), true);
            Ui().Yield();
        }
    }
    Frame1->setTitle(ToQ(caption));
    ShowLabel1();
    // Unlike the fields, deleting stays available with several lines selected, as long as the
    // focus is on an entry.
    Command4->setVisible(SelectedCount() >= 1 && IsEntry(FocusedLine()));
    Command3->setText(ToQ(ObjectPickMode ? L("Parar de adicionar") : L("Adicionar")));
    FillingFields = false;
}

void frmObject::List1_Click() {
    if (!FillingFields) updatelist();
}

// ---- Field edits ----

void frmObject::SetLabel() {
    const int focused = FocusedLine();
    if (!IsEntry(focused)) return;
    std::string text = TrimText(FromQ(Text1(2)->text()));
    // A comma inside the text would be taken for a field separator and shift the position and
    // background fields after it.
    CommaToDot(text);
    // Button 0 is not tested: 0 is what remains when none of 1 to 4 is checked.
    int position = 0;
    for (int i = 1; i <= 4 && position == 0; ++i)
        if (Option1(i)->isChecked()) position = i;
    const std::string line = HexColour(shape1_) + "," + FixNbr(CheckNumericBox(-90, 90, Text1(0))) + "," +
                             FixNbr(CheckNumericBox(-180, 180, Text1(1))) + "," + text + "," + std::to_string(position) +
                             "," + (CheckValue(Check1) == 1 ? std::string("-1") : HexColour(shape2_));
    SetListLine(focused, line);
}

// Rebuilds the focused point as latitude, longitude, sequence mark and altitude. The mark lies
// between 0 and 1, where 1 is what Command5_Click looks for; the altitude may run from -777 to
// 29999.
void frmObject::SetLine() {
    const int focused = FocusedLine();
    if (!IsEntry(focused)) return;
    const std::string line = FixNbr(CheckNumericBox(-90, 90, Text1(0))) + "," +
                             FixNbr(CheckNumericBox(-180, 180, Text1(1))) + "," +
                             ObjectNumberText(CheckNumericBox(0, 1, Text1(2))) + "," +
                             ObjectNumberText(CheckNumericBox(-777, 29999, Text1(3)));
    SetListLine(focused, line);
}

void frmObject::Text1_Change(int index) {
    if (FillingFields) return;
    if (ObjectFileKind != 0) {
        // A label line has no altitude, so a change in box 3 is ignored for labels.
        if (index <= 2) SetLabel();
    } else {
        SetLine();
    }
}

void frmObject::Text2_Change() {
    if (FillingFields || ObjectFileKind != 0) return;
    // Halves go to the even neighbour: 2.5 gives width 2 and 3.5 gives width 4.
    const auto width = static_cast<int>(RoundHalfEven(CheckNumericBox(1, 9, Text2)));
    // Only a style line whose first field is "0" is rewritten; any other is left as it was read,
    // here and in Command1_Click.
    if (getprm(kLineStyleIndex, 1) != "0") return;
    SetListLine(kLineStyleIndex, "0," + std::to_string(width) + "," + getprm(kLineStyleIndex, 3) + "," +
                                     getprm(kLineStyleIndex, 4));
}

// A label has a colour of its own, so just the focused line changes. In a line file the colour
// belongs to the style line and so to the whole line, and it is written in decimal: red is "255"
// there but "FF" in a label.
void frmObject::Command1_Click() {
    SetSwatch(Shape1, shape1_, PickColor(shape1_));
    if (ObjectFileKind != 0) {
        SetLabel();
        return;
    }
    if (getprm(kLineStyleIndex, 1) != "0") return;
    SetListLine(kLineStyleIndex, "0," + getprm(kLineStyleIndex, 2) + "," + std::to_string(shape1_) + "," +
                                     getprm(kLineStyleIndex, 4));
}

void frmObject::Command2_Click() {
    SetSwatch(Shape2, shape2_, PickColor(shape2_));
    // Has to come before SetLabel, which writes "-1" in place of the colour while the transparency
    // box is ticked.
    SetCheckValue(Check1, 0);
    SetLabel();
}

// ---- Commands ----

void frmObject::Command3_Click() {
    // Switches the adding of points on or off; updatelist then puts the matching caption on the
    // button.
    ObjectPickMode = !ObjectPickMode;
    updatelist();
}

void frmObject::Command4_Click() {
    // The pictures shown again without the points drawn from the list; the network drawing that
    // takes off comes back when the list is updated.
    const NetDrawingHold hold;
    const int first = ObjectFileKind != 0 ? 1 : kFirstLinePoint;
    // Each removal can change the selection, and without the guard updatelist would run in the
    // middle of the loop on a half-emptied list.
    FillingFields = true;
    // Goes from the end so that a removal does not shift the rows still to be tested. It stops at
    // the first entry, so a selected header line survives. takeItem hands over ownership, hence
    // the delete.
    for (int i = LineCount() - 1; i >= first; --i)
        if (List1->item(i)->isSelected()) delete List1->takeItem(i);
    FillingFields = false;
    updatefile();
    updatelist();
}

// Looks downward for the next point whose sequence mark is 1. The search starts after the focused
// line, so pressing again moves on instead of finding the same point, and it does not wrap round.
// If there is none, the old line stays deselected and the fields disappear.
void frmObject::Command5_Click() {
    const int focused = FocusedLine();
    if (QListWidgetItem* item = List1->item(focused)) item->setSelected(false);
    for (int i = std::max(kFirstLinePoint, focused + 1); i < LineCount(); ++i) {
        if (Val(getprm(i, 3)) == 1) {
            List1->setCurrentRow(i, QItemSelectionModel::Select);
            return;
        }
    }
}

// Raises the flag and adds no line; it is there for putWaypoint, which reaches it through
// ListAccess::wsns.
void frmObject::Command6_Click() { wsns = true; }

// Compares contents and keeps no change flag, so an edit that is typed back to the old value
// counts as unchanged. Before the first file both lists are empty and equal.
bool frmObject::Modified() const { return ListLines() != savedLines_; }

void frmObject::MarkSaved() { savedLines_ = ListLines(); }

// Returns true when the list may be replaced. No is the default button, so a hasty Enter keeps the
// changes.
bool frmObject::MayDropList() {
    if (!Modified()) return true;
    return LangMsgBox(L("A lista foi alterada e não foi gravada. Descartar as alterações?"),
                      mb::YesNo | mb::Question | mb::DefaultButton2) == mb::Yes;
}

// Replaces the list without asking, so callers go through MayDropList first. The path and kind are
// set before updatefile, which reads both, and MarkSaved makes the bare header count as unchanged.
// Adding starts switched on, so points can be placed straight away.
void frmObject::NewFile(const std::vector<std::string>& lines, int16_t kind, const std::string& name) {
    FillingFields = true;
    List1->clear();
    for (const std::string& line : lines) AddListLine(line);
    FillingFields = false;
    ObjectFilePath = ProposedFolder() + name;
    ObjectFileKind = kind;
    ObjectPickMode = true;
    MarkSaved();
    updatefile();
    // The pictures shown again without the old list's points; the network drawing comes back.
    const NetDrawingHold hold;
}

void frmObject::mnuLine_Click() {
    if (!MayDropList()) return;
    // Set before NewFile, whose call to updatefile takes the altitude unit in the caption from it.
    Metric = true;
    NewFile(NewLineFileLines(NowText()), 0, "L1X-line00.plt");
}

void frmObject::mnuLabel_Click() {
    if (!MayDropList()) return;
    NewFile({kLabelsHeader}, 1, "labels.dat");
}

void frmObject::mnuDraw_Click() {
    if (BusyState > 0 || LineCount() == 0) return;
    // The task takes the network drawing off the pictures and gives it back at its end.
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    CurrentPicture = ActivePicture();
    // The list goes through a file of its own kind in the run's private folder, drawn as the
    // pictures draw object files.
    if (TempFolder.empty()) TempFolder = TempPath();
    const std::string temp = TempFileName(ObjectFileKind != 0 ? "dat" : "plt");
    std::string error;
    const bool written = SaveObject(temp, ListLines(), ObjectFileKind, error);
    // The guarded pointer is read after the file is written and may be null when no picture is
    // active. Nothing is then drawn, but the task is still ended and the file removed.
    frmPic* pic = CurrentPicture.data();
    if (written && pic && pic->Picture1 && (pic->Pictype == pictype::Map || pic->Pictype == pictype::FourCorners)) {
        // A separate copy for the call, so that temp still names the file to be removed
        // afterwards.
        std::string pattern = temp;
        DrawObjectFolder(*pic->Picture1, pic->Georef(), ObjectFolder, pattern, false,
                         static_cast<int16_t>(CheckValue(Check2) == 1 ? 1 : 0));
    }
    if (task) EndTask();
    QFile::remove(PathToQ(temp));
    if (!written) LangMsgBox(error, mb::Exclamation);
}

// Takes over a file that was read successfully, once the user has agreed to lose the old list. The
// list, kind and unit are in place before updatefile runs, and the first entry is focused last.
void frmObject::TakeFile(const ObjectFileRead& file, const std::string& path) {
    const std::string ext = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    // An imported KML is saved as a line file, so "trilha.kml" is proposed as "trilha.plt" and
    // saving does not aim at the source file.
    ObjectFilePath = ext == "kml" ? path.substr(0, path.size() - 3) + "plt" : path;
    ObjectFolder = GetPathFolder(path);
    FillingFields = true;
    List1->clear();
    for (const std::string& line : file.lines) AddListLine(line);
    ObjectFileKind = file.kind;
    if (file.kind == 0) Metric = file.metric;
    // The lines as taken count as saved, so later changes are measured against them.
    MarkSaved();
    // One message says all that the read left out or added.
    std::vector<std::string> notes;
    // The icon follows the gravest note: information at first, a warning for skipped coordinates,
    // critical for a cut-off file. The test in the skipped case keeps critical from being lowered
    // again.
    int flags = mb::Information;
    if (file.truncated) {
        notes.push_back(SystemErrorText(EFBIG) + "\r\n" + PathShown(path));
        flags = mb::Critical;
    }
    if (file.skipped > 0) {
        notes.push_back(SkippedNote(file.skipped, path));
        if (flags == mb::Information) flags = mb::Exclamation;
    }
    if (file.writerPoints > 0 || file.repeatedLines > 0) {
        std::string left;
        if (file.writerPoints == 1) left = L("1 ponto de trilha ou rota");
        if (file.writerPoints > 1) left = std::to_string(file.writerPoints) + L(" pontos de trilhas ou rotas");
        if (file.repeatedLines > 0) {
            if (!left.empty()) left += L(" e ");
            left += file.repeatedLines == 1 ? L("1 linha repetida")
                                            : std::to_string(file.repeatedLines) + L(" linhas repetidas");
        }
        notes.push_back(PathShown(path) + ": " + left + L(" deixados de fora."));
    }
    if (file.headerAdded > 0)
        notes.push_back(L("O arquivo ") + PathShown(path) + L(" tem menos de seis linhas: ") +
                        std::to_string(file.headerAdded) + L(" linhas do cabeçalho de um arquivo de linhas foram acrescentadas."));
    if (!notes.empty()) {
        std::string text;
        for (const std::string& note : notes) text += (text.empty() ? "" : "\r\n") + note;
        LangMsgBox(text, flags);
    }
    FillingFields = false;
    ObjectPickMode = false;
    updatefile();
    // The first entry takes the focus (the last line when the list is shorter).
    int target = file.kind == 0 ? kFirstLinePoint : file.firstEntry;
    if (target >= LineCount()) target = LineCount() - 1;
    if (target < 0) return;
    {
        // The signal is held back so that the entry is shown once, by the call below. A target
        // that is no entry gets the focus but no selection, which leaves the fields hidden.
        const QSignalBlocker quiet(List1);
        List1->setCurrentRow(target, IsEntry(target) ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
    }
    updatelist();
}

void frmObject::mnuLoad_Click() {
    std::string filter = L("Arquivo de objeto (PLT DAT)");
    // Adds KML to the caption after translation: "(PLT DAT)" becomes "(PLT DAT KML)". A
    // translation without "DAT" stays as it is, and the pattern accepts KML files either way.
    const size_t dat = filter.find("DAT");
    if (dat != std::string::npos) filter.insert(dat + 3, " KML");
    const std::string path =
        PickOpenFile(ObjectFilePath, filter, "*.plt;*.dat;*.kml", L("Abrir um arquivo de objetos"), "");
    if (path.empty()) return;
    // The file is read whole before the list changes: a refused file leaves it as it was.
    TakeRead(ReadObjectFile(path, NowText()), path);
}

// The common end of loading and importing. The question about unsaved changes comes only after a
// successful read, so nobody is asked to give up a list for a file that cannot be used; every
// other status gives its message and leaves the list alone.
void frmObject::TakeRead(const ObjectFileRead& file, const std::string& path) {
    switch (file.status) {
    case ObjectFileRead::Status::Ok:
        if (MayDropList()) TakeFile(file, path);
        return;
    case ObjectFileRead::Status::NotLabelsFile:
        LangMsgBox(L("O arquivo ") + PathShown(path) + L(" não é um arquivo de rótulos: a primeira linha deve ser \"") +
                       kLabelsHeader + "\".",
                   mb::Exclamation);
        return;
    case ObjectFileRead::Status::TooLarge:
        LangMsgBox(L("O arquivo ") + PathShown(path) + L(" é grande demais para ser importado (mais de ") +
                       std::to_string(kKmlImportLimit / (1024 * 1024)) + " MB).",
                   mb::Exclamation);
        return;
    case ObjectFileRead::Status::NoCoordinates: {
        std::string text = L("O arquivo ") + PathShown(path) + L(" não contém coordenadas para importar.");
        if (file.skipped > 0) text += "\r\n" + SkippedNote(file.skipped, path);
        LangMsgBox(text, mb::Exclamation);
        return;
    }
    case ObjectFileRead::Status::CannotOpen:
    case ObjectFileRead::Status::NoKmlFile:
        LangMsgBox(L("Não foi possível abrir o arquivo ") + PathShown(path), mb::Exclamation);
        return;
    }
}

// Imports a KML file whose path is already known, without the open dialog, and treats the result
// just as loading does.
void frmObject::getkmlline(const std::string& path) { TakeRead(ImportKml(path, NowText()), path); }

// Returns true only when the file has been written; closeEvent relies on this to keep the window
// open after a cancelled dialog or a failed write. The path and the saved state change only on
// success.
bool frmObject::mnuSave_Click() {
    const bool labels = ObjectFileKind != 0;
    const std::string ext = labels ? "dat" : "plt";
    const std::string path = PickSaveFile(ObjectFilePath, labels ? L("Arquivo de rótulos (DAT)") : L("Arquivo de linhas (PLT)"),
                                          "*." + ext, L("Gravar arquivo de objetos"), ext);
    if (path.empty()) return false;
    // The file is written whole: on an error the older file stays as it was, and the user hears of it.
    std::string error;
    if (!SaveObject(path, ListLines(), ObjectFileKind, error)) {
        LangMsgBox(error.empty() ? L("Não foi possível gravar o arquivo ") + PathShown(path) : error, mb::Exclamation);
        return false;
    }
    ObjectFilePath = path;
    ObjectFolder = GetPathFolder(path);
    MarkSaved();
    updatefile();
    return true;
}

// ---- Closing ----

void frmObject::closeEvent(QCloseEvent* e) {
    // Adding is stopped before the question and stays off even if the user keeps the window.
    ObjectPickMode = false;
    if (!Modified()) {
        if (LangMsgBox(L("Fechar editor de objetos"), mb::YesNo | mb::Question) == mb::Yes) {
            e->accept();
            return;
        }
    } else {
        // A changed list is never dropped unasked: No keeps the window, "Gravar" closes it only
        // once the list is in its file.
        const int answer = LangMsgBox(L("A lista foi alterada e não foi gravada. Fechar editor de objetos sem gravar?"),
                                      mb::YesNoSave | mb::Question | mb::DefaultButton2);
        if (answer == mb::Yes || (answer == mb::Save && mnuSave_Click())) {
            e->accept();
            return;
        }
    }
    // Refreshes the fields and the button caption, since adding was switched off above. The event
    // is not passed to QDialog::closeEvent, which would call reject and so start another close.
    e->ignore();
    updatelist();
    // A window that asked for the close sees that the user refused.
    BusyState = 0;
}

// Escape takes the same way as the title bar button, through closeEvent and its question.
void frmObject::keyPressEvent(QKeyEvent* e) {
    if (VbKeyCode(*e) == vbkey::Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog's own reject hides the window without the question in closeEvent, so it is turned into a
// close.
void frmObject::reject() { close(); }

// ---- The one editor ----

frmObject* ObjectEditorWindow() { return g_editor; }

// Opens the editor or brings the existing one to the front. The owner counts only when the window
// is created; later calls keep the first one.
frmObject* ShowObjectEditor(QWidget* owner) {
    if (!g_editor) g_editor = new frmObject(owner);
    g_editor->show();
    if (g_editor->isMinimized()) g_editor->showNormal();
    g_editor->raise();
    g_editor->activateWindow();
    return g_editor;
}

// Only asks for the close: the user can refuse, and the editor is then still there when this
// returns.
void CloseObjectEditor() {
    if (g_editor) g_editor->close();
}

// Null while no editor exists. The object belongs to the window and goes with it, so ask again
// after anything that may have closed the editor.
ObjectEditorAccess* ObjectEditorAccessor() { return g_editor ? &g_editor->Access() : nullptr; }

}  // namespace vantrel
