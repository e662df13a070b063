// The field tables' setters: a value of the field's kind, or "no value" for
// the fields that may be missing.
#include "orb/modeldata.h"

namespace orb::detail {

namespace {
template <class T, class Opt>
bool setOptionalField(Opt& f, const FieldValue& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    f.reset();
    return true;
  }
  if (const T* p = std::get_if<T>(&v)) {
    f = *p;
    return true;
  }
  return false;
}
}  // namespace

bool setField(OptText& f, const FieldValue& v) { return setOptionalField<std::string>(f, v); }
bool setField(OptBytes& f, const FieldValue& v) { return setOptionalField<Bytes>(f, v); }

bool setField(OptNumber& f, const FieldValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) {
    f = *b ? 1 : 0;
    return true;
  }
  return setOptionalField<int64_t>(f, v);
}

bool setField(bool& f, const FieldValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) {
    f = *b;
    return true;
  }
  if (const int64_t* n = std::get_if<int64_t>(&v)) {
    f = *n != 0;
    return true;
  }
  return false;  // a flag always has a value
}

bool setField(SecretBuffer& f, const FieldValue& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    f.clear();
    return true;
  }
  if (const SecretBuffer* s = std::get_if<SecretBuffer>(&v)) {
    f = *s;
    return true;
  }
  if (const std::string* s = std::get_if<std::string>(&v)) {
    f.assign(*s);
    return true;
  }
  return false;
}

}  // namespace orb::detail
