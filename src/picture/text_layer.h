#pragma once
// The labels as text that can be searched and selected, over their strokes: invisible <text>
// elements in an SVG, text in a font whose glyphs draw nothing in a PDF.
#include <cairo.h>

#include <string>
#include <vector>

#include "picture/vector_drawing.h"

namespace picpress {

// Adds a text for each label to the cairo context of a PDF (whose matrix takes chart units to
// the page).
void AddPdfTextLayer(cairo_t* cr, const std::vector<DrawnLabel>& labels);

// Adds a group of invisible <text> elements, one a label, before the end of cairo's SVG.
void AddSvgTextLayer(std::string& svg, const cairo_matrix_t& chartToDevice,
                     const std::vector<DrawnLabel>& labels);

}  // namespace picpress
