#pragma once
// What frames a coverage run: the offer to redraw a coloured map picture in grey before the
// coverage colours are mixed into it, the completion sound, the coverage log "covlog.txt", and the
// horizontal antenna patterns drawn on a picture after a coverage.
//
// Coverage log (covlog.txt, in the program's write folder, deleted at every start of the
// program): entries appended, lines ending in CR LF; line 1 AppTitle, a blank, the date as
// MM-DD-YYYY, a blank, the time as HH:MM:SS (24 hours); then the caller's text (which may hold
// CR LF itself) and CR LF.
#include "pictures/antpattern.h"
#include <cstdint>
#include <string>
#include <vector>

class QDateTime;

namespace vantrel {

class PictureBox;
class frmPic;

// Brings a picture window in front of the other windows of the document area (its subwindow
// active), or raises it when it is a top-level window.
void BringPictureToFront(frmPic& pic);

// Offers "Recompor imagem em escala de cinza" when the setting NotAskGray reads 0 and
// CurrentPicture is neither grey (Mapmode 0) nor white (6). Yes: the map block is saved to
// MapHeaderCopy / MapCornersCopy, the picture's drawing members are put into it with draw mode 0,
// the picture is composed again (a long task of its own; BusyState is 0 afterwards) and its
// Mapmode becomes 0 when that succeeded; the map block is then restored. No: the question
// "... Nunca perguntar de novo ?" follows, and Yes there stores NotAskGray "1".
void AskGreyMap();

// The networks (numbers, rising) that hold both units as members (bit 0x80 of NetRole) when both
// are enabled (bit 1 of their flags); none when a unit lies outside the unit table.
std::vector<int16_t> CommonNetworks(int unitA, int unitB);

// Path of the completion sound: complete.wav in the program folder.
std::string CompleteSoundPath();
// Plays the completion sound without waiting when CovOptions has 0x100 and the file exists, in a
// watched run only.
void PlayComplete();

// Path of the coverage log (covlog.txt in ProgramWriteFolder()).
std::string CoverageLogPath();
// The first line of a log entry for that time (AppTitle + " MM-DD-YYYY HH:MM:SS").
std::string CoverageLogStamp(const QDateTime& when);
// Appends an entry stamped now; any failure ends it silently. A run nobody watches writes none.
void LogCoverage(const std::string& text);

// The common start of a coverage into pic (CurrentPicture, its inputs checked): MapDrawMode saved
// into SavedMapDrawMode, the window brought to the front and the grey redraw offered (the caller
// holds the network drawing, NetDrawingHold, for the whole coverage). Returns the picture to draw into (CurrentPicture afterwards), null when
// none with a box is left.
frmPic* StartCoveragePicture(frmPic& pic);

// The end of a coverage that ran to its end in box, the Picture1 of source: asks KeepResult(box,
// "cobertura"). Kept in place: the signal layer of CurrentPicture is emptied. Otherwise MapDrawMode
// goes back to SavedMapDrawMode, and when CurrentPicture is now another window (the result moved
// to a new picture) its signal layer is emptied. Returns KeepResult's answer.
bool KeepCoverageResult(PictureBox& box, const frmPic* source);
// The same with the text what in the question (KeepResult(box, what)).
bool KeepCoverageResult(PictureBox& box, const std::string& what, const frmPic* source);

// ---- Points without a level ----
// A coverage point whose profile rests on cells without data (a void, a missing tile) gets no
// level: it is left unpainted, the map's own colour showing through, and every kind counts such
// points in the same words. The rule itself: VoidsRefuseLevel (link/pointlink.h).
//
// What the status line and a job's log say for n such points: "Pontos sem nível (perfil sobre
// células sem dados): n"; "" for none.
std::string CoverageVoidText(int64_t points);
// The count of the last coverage that told one (0 when none), for a job's log.
extern int64_t LastCoverageVoidPoints;
// Keeps the count and, when above 0, tells it: the running task's end line, or the status line
// when no task runs.
void TellCoverageVoids(int64_t points);

// DrawAntennaPattern (one unit's pattern on a map picture) lives in pictures/antpattern.h, where
// the radio link window reaches it too.
// The patterns of every fixed unit of the cartesian coverage that asks for one (UnitCombFlags
// bits 1 and 2), other than CombMobile and member of CombNet, on CurrentPicture.
void DrawFixedAntennas();

}  // namespace vantrel
