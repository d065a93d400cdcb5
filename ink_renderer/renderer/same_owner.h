#pragma once

// Whether two smart pointers (shared or weak, in any pairing) share one object's ownership. A
// weak pointer whose object is gone, or whose address a later object reuses, shares it with no
// live pointer, which a comparison of addresses could not tell.

namespace zarn::ink {

template <class A, class B>
bool sameOwner(const A& a, const B& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace zarn::ink
