#pragma once
// The labels as text that can be searched and selected, over their strokes: invisible <text>
// elements in an SVG, text in a font whose glyphs draw nothing in a PDF.
#include <cairo.h>

#include <string>
#include <vector>

#include "picture/vector_drawing.h"

namespace picpress {

// Draws each label as text in the stroke font, in its colour, through the cairo context (whose
// matrix takes chart units to the device): a PDF's labels are so also text to search and select.
void ShowLabels(cairo_t* cr, const std::vector<DrawnLabel>& labels, const StrokeFont& font);

// Adds the labels to cairo's SVG, before its end: each glyph's strokes once, as a path in cell
// units that every label uses in its cells, then a group of invisible <text> elements, one a
// label.
void AddSvgLabels(std::string& svg, const cairo_matrix_t& chartToDevice,
                  const std::vector<DrawnLabel>& labels, const StrokeFont& font);

}  // namespace picpress
