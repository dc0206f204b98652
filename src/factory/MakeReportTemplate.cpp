// Writes the report template "orvi 시험성적서.xlsx" (our own two-sheet layout) into
// the current directory (and names the file it wrote), or quietly to the path given
// as the one argument. Service engineers run it once in the folder the program is
// started from.
#include <cstdio>
#include <string>

#include "factory/TestReport.h"

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : orvi::REPORT_TEMPLATE_NAME;
    if (!orvi::WriteReportTemplate(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    if (argc <= 1) std::printf("%s\n", path.c_str());  // the caller of a path knows it
    return 0;
}
