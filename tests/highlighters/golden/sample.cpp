// A sample for the C/C++ scanner: each construct the rules name.
#include <stdio.h>
#include "local.h"
  #  define MAX(a, b) ((a) > (b) ? (a) : (b)) /* macro */
#define STR(x) #x ## _s \
    + L"wide\n" 'c'
#if defined(DEBUG) && !defined(NDEBUG)
#pragma once
#error "stop" here
#elif 0x1F
#else
#endif
namespace kx {
/* a block comment
   over { three } lines */
template <typename T> class Box : public Base {
public:
    explicit Box(int n = 017, double d = 1.5e3, float f = .5f) : FN(n), FX(3.f) {}
    virtual ~Box() noexcept = default;
    bool Less(const Box& o) const { return FN < o.FN || (FN == o.FN && FX <= o.FX); }
    const char* Name() { return "box\t\"quoted\" \q"; } // trailing \
    still a comment
private:
    int FN = 42ul; char FC = '\''; long FL = 1e+5L; unsigned FU = 09;
    int* p = nullptr; int q = a->*b; int r = a...b; int s = x <<= 2;
};
} // namespace kx
int main() { @ $ `
	return sizeof(int) + 0x7fffffffL;
}
