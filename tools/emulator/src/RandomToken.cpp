/*
 * Draws hexadecimal digits from one generator, seeded on first use and shared by all callers under
 * a mutex.
 */
#include "RandomToken.h"

#include <mutex>
#include <random>

namespace zorvan::emulator {

std::string randomToken(std::size_t length) {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string out;
  // 16 divides the generator's range evenly, so the remainder favours no digit.
  for (std::size_t i = 0; i < length; ++i) out.push_back(digits[engine() % 16]);
  return out;
}

}  // namespace zorvan::emulator
