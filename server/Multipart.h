#pragma once
// The server's reader of "multipart/form-data" bodies (picture uploads). Bounded and strict: a
// body that is not a well-formed form is refused with a reason, never half read.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class MultipartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormField {
    std::string name;
    std::optional<std::string> fileName;
    std::string contentType;  // as declared; empty when none
    std::string data;
};

// The boundary of a Content-Type header value ("multipart/form-data; boundary=..."); throws
// MultipartError when it is not a form or has no usable boundary.
std::string FormBoundary(std::string_view contentType);

// The fields of a body in their order. At most `maxFields` fields. Throws MultipartError.
std::vector<FormField> ParseMultipart(std::string_view contentType, std::string_view body, std::size_t maxFields = 16);

}  // namespace gameserver
