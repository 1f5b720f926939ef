#include <iostream>

int main() {
  std::cout << "Zorvan demo\n";
  return 0;
}
