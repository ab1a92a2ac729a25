#include "mainwindow/toolbar.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/busy.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMenu.h"
#include "mainwindow/toolbartable.h"
#include "mainwindow/toolwindows.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "toolkit/modalrunner.h"

namespace vantrel {

const std::array<const char*, 64> kToolbarCommands = {
    "mnuFileNewNet", "mnuFileOpenNet", "mnuFileSaveAll", "mnuFileSaveNet", "mnuFileNet", "mnuFileUnit",
    "mnuFileOpenMap", "mnuFileSaveMap", "mnuFileMap", "mnuFileMapPrev", "mnuFileMapNext",
    "mnuFileNewPic", "mnuFileOpenPic", "mnuFileSavePic", "mnuFilePic",
    "mnuFilePrint",
    "mnuEditCopy", "mnuEditPaste", "mnuEditPasteNew", "mnuEditMerge", "mnuGRll", "mnuCircle", "mnuObjects_5",
    "mnuRot", "mnuFlood", "mnuStrat", "mnuContour", "mnuGrey", "mnuShadow", "mnuPicScale", "mnuCorners",
    "mnuFixmap", "mnuFitMapUnits",
    "mnuViewGrid", "mnuViewWorld", "mnuPeak", "mnuLow", "mnuShowNet_0", "mnuShowNet_1", "mnuViewHideNet",
    "mnuViewFlight", "mnuViewFull",
    "mnuRadioLink", "mnuCov_0", "mnuCov_1", "mnuCov_2", "mnuCov_3", "mnuCov_5", "mnuCov_6", "mnuVisualCoverage",
    "mnuHorizon", "mnuFox", "mnuHaat", "mnuManager", "mnuObject", "mnuAntenna", "mnuReport", "mnuMonitor",
    "mnuMetric",
    "mnuGPS", "mnuAPRS", "mnuPreferences", "mnuData",
    "mnuStop",
};

const std::array<const char*, 64> kToolbarTips = {
    "Nova rede", "Abrir rede", "Gravar redes", "Gravar rede como", "Propriedades da rede",
    "Propriedades das estações",
    "Abrir mapa", "Gravar mapa como...", "Propriedades do mapa", "Mapa anterior", "Próximo mapa",
    "Nova imagem", "Abrir imagem", "Gravar imagem como...", "Propriedades da imagem",
    "Imprimir",
    "Copiar", "Colar como nova imagem", "Colar como nova imagem", "Mesclar imagens...", "Mostrar grade",
    "Mostrar anéis", "Mostrar objetos", "Girar/Esticar", "Inundar", "Estratificação", "Curvas de nível",
    "Forçar escala de cinza", "Sombra", "Escala de distância", "Coordenadas dos cantos",
    "Ajustar mapa a imagem/seleção", "Ajustar mapa a estações",
    "Matriz de altitude", "Mapa Mundi", "Encontrar altitude máxima", "Encontrar menor altitude", "Mostrar redes",
    "Mostrar unidades", "Ocultar redes", "Vôo", "Tela inteira",
    "Enlace", "Cobertura polar", "Cobertura cartesiana", "Cobertura interferente", "Cobertura do Fresnel",
    "Encontrar melhores locais", "Percorrer cobertura", "Cobertura visual", "Horizonte visual", "Fox Hunt", "HAAT",
    "Gerenciador de rede", "Editor de objetos", "Visualizador de diagrama de irradiação", "Relatório de rede",
    "Monitor Multicast", "Conversão métrica",
    "Opções de GPS", "Opções APRS", "Opções de internet", "Opções de dados",
    "Parar",
};

namespace {

constexpr int kGridButton = 33;
constexpr int kFirstOfGroup[9] = {0, 6, 11, 15, 16, 33, 42, 59, 63};

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// A greyed copy: every pixel's grey level, lightened, the transparency kept.
QPixmap Greyed(const QPixmap& pix) {
    QImage img = pix.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const int g = 128 + qGray(c) / 2;
            img.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
        }
    return QPixmap::fromImage(img);
}

// A stand-in when an image file is missing: the group's colour with a dark edge.
QPixmap StandIn(int k) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(Qt::black);
    p.setBrush(QColor::fromHsv((ToolbarGroup(k) * 40) % 360, 120, 230));
    p.drawRect(1, 1, 13, 13);
    return pix;
}

}  // namespace

int ToolbarGroup(int k) {
    int g = 1;
    for (int i = 1; i < 9; ++i)
        if (k >= kFirstOfGroup[i]) g = i + 1;
    return g;
}

bool ToolbarSeparatorBefore(int k) {
    for (int i = 1; i < 9; ++i)
        if (k == kFirstOfGroup[i]) return true;
    return false;
}

void LayOutToolbar(ToolbarGeometry& g, int innerWidth, const std::array<bool, 65>& visible, bool busy,
                   QSize labelSize) {
    int y = 4, x = 3;
    g.separators.clear();
    for (int k = 0; k < 64; ++k) {
        if (ToolbarSeparatorBefore(k)) {
            x += 2;
            g.separators.push_back(QPoint(x, y - 2));
            x += 5;
        }
        if (x + 14 > innerWidth) {  // the test runs for every button, shown or not
            y += 21;
            x = 0;
        }
        const bool vis = visible[static_cast<size_t>(k)];
        if (vis) {
            g.left[static_cast<size_t>(k)] = x + 1;
            g.top[static_cast<size_t>(k)] = y + 1;
            x += 23;
        }
        g.shown[static_cast<size_t>(k)] = vis && (k < kStopButton ? !busy : busy);
    }
    g.labelShown = false;
    if (visible[kLandCoverEntry] && !busy) {
        int left = x + 1;
        int top = static_cast<int>(std::floor((21 - labelSize.height()) / 2.0 + 0.5)) + y - 1;
        if (left + labelSize.width() > innerWidth) {
            top += 21;
            left = 1;
            y += 21;
        }
        g.label = QPoint(left, top);
        g.labelShown = true;
    }
    g.height = y + 22;
}

int ToolbarHitTest(const ToolbarGeometry& g, const std::array<bool, 64>& shown, QPoint p) {
    for (int k = 63; k >= 0; --k) {
        if (!shown[static_cast<size_t>(k)]) continue;
        const int l = g.left[static_cast<size_t>(k)], t = g.top[static_cast<size_t>(k)];
        if (l - 4 < p.x() && p.x() < l + 20 && t - 3 < p.y() && p.y() < t + 19) return k;
    }
    return -1;
}

// ---- Controls ----

Toolbar::Toolbar(frmMain* main) : QObject(main), main_(main) {
    setObjectName(QStringLiteral("Toolbar"));
    QWidget* box = main->Picture1;
    const std::string folder = ProgramFolder() + "icons/";
    for (int k = 0; k < 64; ++k) {
        QPixmap pix(PathToQ(folder) + QStringLiteral("tool%1.png").arg(k, 2, 10, QLatin1Char('0')));
        images_[static_cast<size_t>(k)] = pix.isNull() || pix.size() != QSize(16, 16) ? StandIn(k) : pix;
        auto* b = new QLabel(box);
        b->setObjectName(QStringLiteral("Image1_%1").arg(k));
        b->resize(16, 16);
        b->setToolTip(ToQ(L(kToolbarTips[static_cast<size_t>(k)])));
        b->setMouseTracking(true);
        b->installEventFilter(this);
        b->hide();
        Image1.Add(k, b);
    }
    for (int i = 0; i < 4; ++i) {
        QPixmap pix(PathToQ(folder) + QStringLiteral("maphist%1.png").arg(i));
        history_[static_cast<size_t>(i)] = pix.isNull() ? StandIn(9) : pix;
    }
    const QColor light = box->palette().color(QPalette::Light);
    const QColor shadow = box->palette().color(QPalette::Dark);
    for (int i = 0; i < 4; ++i) {
        auto* f = new QFrame(box);
        f->setObjectName(QStringLiteral("Line2_%1").arg(i));
        f->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg((i < 2 ? light : shadow).name()));
        f->hide();
        Line2.Add(i, f);
    }
    Label4 = new QLabel(ToQ(L("Cobertura terrestre")), box);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFrameShape(QFrame::Box);
    Label4->adjustSize();
    Label4->installEventFilter(this);
    Label4->hide();
    box->setMouseTracking(true);
    box->installEventFilter(this);
    RefreshButtons();
}

bool Toolbar::ButtonGreyed(int k) const {
    if (k == kGridButton || k == kStopButton) return false;
    return !main_->Commands.Bound(kToolbarCommands[static_cast<size_t>(k)]);
}

QPixmap Toolbar::ButtonImage(int k) const {
    const QPixmap& pix = images_[static_cast<size_t>(k)];
    return ButtonGreyed(k) ? Greyed(pix) : pix;
}

void Toolbar::RefreshButtons() {
    for (int k = 0; k < 64; ++k) {
        if (k == 9 || k == 10) continue;  // the map history shows its own images
        Image1(k)->setPixmap(ButtonImage(k));
    }
}

void Toolbar::SetMapHistoryImage(int button, int image) {
    if ((button != 9 && button != 10) || image < 0 || image > 3) return;
    Image1(button)->setPixmap(history_[static_cast<size_t>(image)]);
}

std::array<bool, 64> Toolbar::ShownNow() const {
    std::array<bool, 64> s{};
    for (int k = 0; k < 64; ++k) s[static_cast<size_t>(k)] = !Image1(k)->isHidden();
    return s;
}

int Toolbar::Layout() {
    QWidget* box = main_->Picture1;
    const int width = main_->width();
    Label4->adjustSize();
    LayOutToolbar(geo_, width, ToolbarVisible, BusyState > 0, Label4->size());
    const QColor edge = box->palette().color(QPalette::Dark);
    for (size_t s = 0; s < geo_.separators.size(); ++s) {
        QFrame* line = Line3(static_cast<int>(s));
        if (!line) {
            line = new QFrame(box);
            line->setObjectName(QStringLiteral("Line3_%1").arg(s));
            line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(edge.name()));
            Line3.Add(static_cast<int>(s), line);
        }
        line->setGeometry(geo_.separators[s].x(), geo_.separators[s].y(), 1, 21);
        line->show();
    }
    RefreshButtons();
    for (int k = 0; k < 64; ++k) {
        QLabel* b = Image1(k);
        if (ToolbarVisible[static_cast<size_t>(k)]) b->move(geo_.left[static_cast<size_t>(k)], geo_.top[static_cast<size_t>(k)]);
        b->setVisible(geo_.shown[static_cast<size_t>(k)]);
    }
    Label4->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                              .arg((LandcoverOn ? Rgb(160, 255, 160) : Rgb(255, 160, 140)).name()));
    Label4->adjustSize();
    if (geo_.labelShown) Label4->move(geo_.label);
    Label4->setVisible(geo_.labelShown);
    for (int i = 0; i < 4; ++i) Line2(i)->raise();
    return geo_.height;
}

void Toolbar::SetBusy(bool busy) {
    for (int k = 0; k < kStopButton; ++k) Image1(k)->setVisible(!busy && ToolbarVisible[static_cast<size_t>(k)]);
    QLabel* stop = Image1(kStopButton);
    if (busy) stop->move(geo_.left[kStopButton], geo_.top[kStopButton]);
    stop->setVisible(busy);
    if (busy) {
        Label4->hide();
        for (int i = 0; i < 4; ++i) Line2(i)->hide();
        hoverIndex_ = -1;
    } else {
        Label4->setVisible(ToolbarVisible[kLandCoverEntry]);
    }
}

void Toolbar::PlaceButton(int k, int x, int y) { Image1(k)->move(x, y); }

void Toolbar::Hover(int i, int b, QPoint pos) {
    if (i >= 0 && i < 64) {
        const QLabel* btn = Image1(i);
        if (pos.x() < -2 || pos.x() > btn->width() + 1 || pos.y() < -2 || pos.y() > btn->height() + 1) i = -1;
    } else {
        i = -1;
    }
    if (i != -1) {
        QLabel* btn = Image1(i);
        if (!btn->isHidden() && !(i == hoverIndex_ && b == hoverButtons_)) {
            if (hoverIndex_ >= 0 && hoverIndex_ != i)
                PlaceButton(hoverIndex_, geo_.left[static_cast<size_t>(hoverIndex_)], geo_.top[static_cast<size_t>(hoverIndex_)]);
            const int L = geo_.left[static_cast<size_t>(i)], T = geo_.top[static_cast<size_t>(i)];
            const int W = btn->width(), H = btn->height();
            const int x0 = L - 3, y0 = T - 3, x1 = L + W + 3, y1 = T + H + 3;
            const QRect leftSide(x0, y0, 1, y1 - y0 + 1), topSide(x0, y0, x1 - x0 + 1, 1);
            const QRect rightSide(x1, y0, 1, y1 - y0 + 1), bottomSide(x0, y1, x1 - x0 + 1, 1);
            if (b == 0) {
                PlaceButton(i, L, T);
                Line2(0)->setGeometry(leftSide);
                Line2(1)->setGeometry(topSide);
                Line2(2)->setGeometry(rightSide);
                Line2(3)->setGeometry(bottomSide);
            } else {
                PlaceButton(i, L + 1, T + 1);
                Line2(0)->setGeometry(rightSide);
                Line2(1)->setGeometry(bottomSide);
                Line2(2)->setGeometry(leftSide);
                Line2(3)->setGeometry(topSide);
            }
            for (int n = 0; n < 4; ++n) {
                Line2(n)->show();
                Line2(n)->raise();
            }
        }
    } else if (hoverIndex_ >= 0) {
        PlaceButton(hoverIndex_, geo_.left[static_cast<size_t>(hoverIndex_)], geo_.top[static_cast<size_t>(hoverIndex_)]);
        for (int n = 0; n < 4; ++n) Line2(n)->hide();
    }
    hoverIndex_ = i;
    hoverButtons_ = b;
}

void Toolbar::ButtonDown(int k) { Hover(k, 1, QPoint(0, 0)); }

void Toolbar::ButtonUp(int k, QPoint pos) {
    Hover(k, 0, pos);
    int target = hoverIndex_;
    if (BusyState > 0 && target != kStopButton) target = -1;
    if (target < 0) return;
    Hover(-1, 0, QPoint(0, 0));
    RunButton(target);
}

void Toolbar::RunButton(int k) {
    if (k < 0 || k > 63) return;
    CloseToolWindows(0);
    if (k == kStopButton) {
        StopTask();
        return;
    }
    if (k == kGridButton) {
        // Turns the elevation matrix on (it does not toggle the View item).
        main_->mnuViewGrid->setChecked(true);
        if (MainHooks().elevationMatrixToggled) MainHooks().elevationMatrixToggled();
        return;
    }
    main_->Commands.Run(kToolbarCommands[static_cast<size_t>(k)]);
}

void Toolbar::BoxMove(int b, QPoint pos) { Hover(ToolbarHitTest(geo_, ShownNow(), pos), b, QPoint(0, 0)); }

void Toolbar::BoxDown(bool right, QPoint pos) {
    if (right && BusyState == 0) Customise();
    BoxMove(1, pos);
}

void Toolbar::BoxUp(QPoint pos) {
    BoxMove(0, pos);
    if (hoverIndex_ >= 0) ButtonUp(hoverIndex_, QPoint(0, 0));
}

void Toolbar::Customise() {
    {
        frmMenu dlg(main_, *this);
        RunModal(dlg);
    }
    main_->LayoutToolbar();
}

void Toolbar::LandCoverClick() {
    CloseToolWindows(0);
    LandcoverOn = !LandcoverOn;
    main_->LayoutToolbar();
    RefreshLandCover(false);
}

bool Toolbar::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return QObject::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint pos = me->position().toPoint();
    if (watched == Label4) {
        if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) LandCoverClick();
        return t != QEvent::MouseMove;
    }
    if (watched == main_->Picture1) {
        if (t == QEvent::MouseButtonPress)
            BoxDown(me->button() == Qt::RightButton, pos);
        else if (t == QEvent::MouseButtonRelease)
            BoxUp(pos);
        else
            BoxMove(me->buttons() != Qt::NoButton ? 1 : 0, pos);
        return true;
    }
    for (int k = 0; k < 64; ++k) {
        if (watched != Image1(k)) continue;
        if (t == QEvent::MouseButtonPress)
            ButtonDown(k);
        else if (t == QEvent::MouseButtonRelease)
            ButtonUp(k, pos);
        else
            Hover(k, me->buttons() != Qt::NoButton ? 1 : 0, pos);
        return true;
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace vantrel
