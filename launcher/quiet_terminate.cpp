// quiet_terminate.cpp — the product launcher's end when an exception escapes: abort, as the C++
// library's own handler does after printing the exception's type to a console the launcher does not
// have. Defined here, that handler and the 46 KB name demangler it needs stay out of the program.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
