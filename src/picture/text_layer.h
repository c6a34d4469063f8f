#pragma once
// The labels drawn through cairo: text in the stroke font, whose glyphs are the strokes.
#include <cairo.h>

#include <map>
#include <vector>

#include "picture/vector_drawing.h"

namespace picpress {

// The stroke font as cairo fonts, a face for each pen width, made as labels need them and kept
// for the next chart.
class StrokeFaces {
 public:
  explicit StrokeFaces(const StrokeFont& font) : font_(font) {}
  ~StrokeFaces();
  StrokeFaces(const StrokeFaces&) = delete;
  StrokeFaces& operator=(const StrokeFaces&) = delete;
  // The face whose pen is `width` cell units wide (to a thousandth).
  cairo_font_face_t* Face(double width);

 private:
  const StrokeFont& font_;
  std::map<long, cairo_font_face_t*> faces_;
};

// Draws each label as text in the stroke font, in its colour, through the cairo context (whose
// matrix takes chart units to the device).
void ShowLabels(cairo_t* cr, const std::vector<DrawnLabel>& labels, StrokeFaces& faces);

}  // namespace picpress
