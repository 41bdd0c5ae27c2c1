// SPDX-License-Identifier: MIT
// Writes the million-line bill of the load benchmarks to the path given
// (its name should end in Jul13.mbf), for timing whole processes on it.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "big_bill.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_big_bill PATH/Jul13.mbf\n";
    return 2;
  }
  const std::string text = wyn::bench::MakeBigBillText();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
