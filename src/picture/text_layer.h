#pragma once
// The labels: in an SVG their strokes and invisible <text> elements over them; in a PDF text in
// the stroke font, whose glyphs are the strokes, so that it can be searched and selected.
#include <cairo.h>

#include <map>
#include <string>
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
// matrix takes chart units to the device): a PDF's labels are so also text to search and select.
void ShowLabels(cairo_t* cr, const std::vector<DrawnLabel>& labels, StrokeFaces& faces);

// As ShowLabels, for a PDF: each label set in cells of a fixed size in a form of its own that the
// label's matrix places, so that one font (a face's glyphs at one size) serves every cell size
// and turn, where cairo would define a font for each.
void ShowLabelsAsForms(cairo_t* cr, const std::vector<DrawnLabel>& labels, StrokeFaces& faces);

// Adds the labels to cairo's SVG, before its end: each glyph's strokes once, as a path in cell
// units that every label uses in its cells, then a group of invisible <text> elements, one a
// label.
void AddSvgLabels(std::string& svg, const Affine& chartToDevice, const std::vector<DrawnLabel>& labels,
                  const StrokeFont& font);

}  // namespace picpress
