#pragma once
// The network on the open picture windows: unit icons and labels (one overlay per picture over its
// bitmap, plus what is painted into the picture), link lines coloured by link class, masts and
// name tags on 3D views, and the clearing of all of it.
#include <QFont>
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

#include "network/unitdraw.h"

namespace vantrel {

class frmPic;

// What the network display needs of the subsystems above the pictures; every hook may stay empty.
struct NetOverlayHooks {
    // Evaluates the links of the visible networks (allNets 0) into LinkStatus and enters busy mode
    // with task 20 (link/linkeval.h EvaluateLinks). Empty: BeginTask(20), LinkStatus as it is.
    std::function<void(int16_t allNets)> evaluateLinks;
    // Pixel of a position at an altitude (m) on a 3D view; false when it does not project.
    std::function<bool(frmPic&, float lon, float lat, float altM, float& x, float& y)> latLonToPixel3D;
    // Hides the radio link window's line on a picture. Empty: the link line controls are hidden.
    std::function<void(frmPic&)> hideLinkLine;
    // Unchecks the main window's "&Mostrar redes automaticamente" (a drawing took over 15 s).
    std::function<void()> autoRedrawOff;
    // The unit icon list (the main window's ImgIcons). Null: the built-in icons of the program
    // folder's "icons/", loaded once.
    const std::vector<QImage>* icons = nullptr;
};
NetOverlayHooks& NetOverlays();

// Installs ClearNetOverlays as the long-task protocol's overlay clearing and as the pictures'
// clearNetOverlays hook, and the unit overlay painter as the pictures' paintUnits hook.
void InstallNetOverlays();

// Removes from every open picture window its unit icons and labels, link line, crosshair,
// selection and stereo marks, and repaints its picture box from its bitmap (PicCls).
void ClearNetOverlays();
// The same for one picture window only.
void ClearNetOverlays(frmPic& pic);

// Draws one unit (a number inside the unit table) or every unit on every open map picture (kinds 1
// and 2, stereo pictures left out). mode: 0 paint into the picture and show the marks, 1 the same
// after PicCls, 2 a small circle painted and the marks shown, 3 the marks only.
void DrawUnits(int16_t unit, int16_t mode);

// Draws the open network on every open picture window: 0 evaluate and draw links, 3D masts and
// tags, and units; 1 units only; 2 links only; negative as 0 without progress steps and without
// leaving busy mode. A drawing over 15 s switches the automatic redraw off (autoRedrawOff).
void ShowNetwork(int16_t mode);
// True when some open picture shows the network: its last drawing there was not stopped and
// neither a clearing nor a repaint from its bitmap came after it (frmPic::NetShown).
bool NetworkShownOnPictures();

// The one owner of what a task or a hold gives back. BeginTask from idle and a NetDrawingHold note
// on every picture showing the network that its drawing is owed (frmPic::NetTaken), and the end
// draws it back on those pictures only, evaluated anew. A picture whose new content is the
// command's own result is owed nothing: NetDrawingReplacedOn (a result left on screen only, a
// drawing of the network itself). A map composed anew replaces the drawing on its picture only
// when no hold spans it (CompositionReplacesNetDrawing): a composition inside a command that holds
// the drawing (a grey map recomposed for a coverage) gets it drawn back over it.
void NetDrawingReplacedOn(frmPic& pic);
void CompositionReplacesNetDrawing(frmPic& pic);

// The marks shown over a picture (empty when none), and the font its labels use.
const std::vector<UnitMark>& UnitMarksOf(const frmPic& pic);
// Paints a picture's unit marks (the paintUnits hook).
void PaintUnitOverlay(frmPic& pic, QPainter& p);

}  // namespace vantrel
