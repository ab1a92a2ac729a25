#pragma once
// Pictures derived from the active picture window into a new one: turned and stretched, projected
// (wider in longitude toward the pole) or orthorectified (north-up over the corners' bounding
// box). Each new window gets a size and four corners; the old picture is then warped into it with
// the copy operation, bilinear, and kept without a question.
namespace vantrel {

// Largest side of a derived picture, pixels (a pixel buffer's limit); a larger picture is made
// this size with the same proportions, covering the same area.
constexpr int kDerivedPictureMaxSide = 12000;

// A new picture showing the active picture window turned clockwise by angleDeg degrees and with
// factor times its pixel density (same ground area). A plain picture first gets the unit square
// as four-corner georeference. Nothing for another window, a kind other than 0..2, or a factor
// not above 0.
void FitRotatePicture(float angleDeg, float factor);
// A new four-corner picture from the active map or four-corner picture, its poleward edge wider in
// longitude by the difference of the edge latitudes' cosines. Nothing for a picture spanning more
// than 180 degrees of longitude, or without georeference.
void ProjectPicture();
// A new north-up map picture (kind 1) over the longitude and latitude box of the active
// four-corner picture, its width from the cosine of the mean latitude. Nothing for other kinds,
// a picture without georeference, or one spanning more than 180 degrees of longitude.
void OrthoPicture();

}  // namespace vantrel
