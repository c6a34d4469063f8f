#include "printer/print_pass.h"

namespace picpress {

// Placeholders until the port check and the printer streams are built.
void CheckPrinterPort(Pc&, const std::string&) {}

void PrintRaster(Pc&, int, const PrintRequest&, const PageRaster&) {}

}  // namespace picpress
