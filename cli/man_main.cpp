// kelvaro-cli-man TEMPLATE OUTPUT: writes the manual page of kelvaro-cli,
// the prose of TEMPLATE with the commands and their options as the program
// declares them (see man_page.h). Run by the build; not installed.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "man_page.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kelvaro-cli-man TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "kelvaro-cli-man: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(argv[2], std::ios::binary);
    out << kelvaro::cli::man_page(page);
    out.close();
    if (!out) {
        std::cerr << "kelvaro-cli-man: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
