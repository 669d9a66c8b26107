// sorvan-demo-legacy FOLDER: writes the demo store's six legacy tables.
#include <iostream>

#include "support/legacy_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: sorvan-demo-legacy PASTA\n";
    return 64;
  }
  try {
    sorvan::testing::DemoLegacyFolder().WriteTo(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
