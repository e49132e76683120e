// lean_runtime.cpp — the launcher's own ends for what the C++ library would report at length.
//
// The launcher has no console to print an escaping exception's type to, nor a caller that tells one
// library error from another: the reader catches only std::bad_alloc. Defined here, the library's
// verbose terminate handler (with its 46 KB name demangler), its error classes with their strings
// (some 45 KB that every std::string or std::vector call can reach through a length check) and its
// assertion report stay out of the program, and a size past what can be allocated reads as what it
// is: memory that cannot be had.
#include <cstdlib>
#include <exception>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_alloc(); }
void __throw_length_error(const char*) { throw std::bad_alloc(); }
void __throw_logic_error(const char*) { throw std::bad_alloc(); }
void __throw_invalid_argument(const char*) { throw std::bad_alloc(); }
void __throw_out_of_range(const char*) { throw std::bad_alloc(); }
void __throw_out_of_range_fmt(const char*, ...) { throw std::bad_alloc(); }
// Reached only in a build with the library's assertions on (the disc's launcher): a broken
// precondition ends the program at once rather than reading or writing out of bounds.
void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept { std::abort(); }
}  // namespace std
