// The fields of a fuzz input for targets that take several: the bytes split at each 0xFF 0xFE
// pair, a pair that text seldom holds, so that the fuzzer can grow each field on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ctxmgr::fuzzing {

struct FieldReader {
  const std::uint8_t* data;
  std::size_t size;

  // The next field; "" once the input is used up.
  std::string Next() {
    std::string field;
    while (size > 0) {
      if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        data += 2, size -= 2;
        break;
      }
      field.push_back(static_cast<char>(*data++));
      --size;
    }
    return field;
  }
};

}  // namespace ctxmgr::fuzzing
