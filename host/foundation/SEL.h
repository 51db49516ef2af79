// Selectors: interned names that keep their text, bound to a member function
// once (when scheduled or set as a target). Two selectors are equal when their
// names are, whatever class they were taken from. Callbacks with and without an
// argument are both accepted; the caller passes what it has and the bound
// method takes what it declares.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>

#include "host/foundation/NSObject.h"

// Returns a pointer that stays valid for the process and is the same for equal texts.
const char* lqInternSelectorName(const std::string& name);

class SEL {
public:
    struct Args {
        float f = 0;
        NSObject* o = nullptr;
        void* d = nullptr;
    };

    SEL() = default;
    // A name only: compares and prints, but cannot be called.
    explicit SEL(const char* name) : name_(lqInternSelectorName(name)) {}

    template <class C>
    SEL(const char* base, void (C::*m)()) {
        bind(base, 0, m, &thunk0<C>);
    }
    template <class C>
    SEL(const char* base, void (C::*m)(float)) {
        bind(base, 1, m, &thunkF<C>);
    }
    template <class C, class A, std::enable_if_t<std::is_base_of_v<NSObject, A>, int> = 0>
    SEL(const char* base, void (C::*m)(A*)) {
        bind(base, 1, m, &thunkO<C, A>);
    }
    template <class C, class A, std::enable_if_t<std::is_base_of_v<NSObject, A>, int> = 0>
    SEL(const char* base, void (C::*m)(A*, void*)) {
        bind(base, 2, m, &thunkOD<C, A>);
    }

    const char* name() const { return name_ ? name_ : ""; }
    bool isNull() const { return name_ == nullptr; }
    explicit operator bool() const { return name_ != nullptr; }
    bool callable() const { return thunk_ != nullptr; }
    int arity() const { return arity_; }
    bool operator==(const SEL& o) const { return name_ == o.name_; }
    bool operator!=(const SEL& o) const { return name_ != o.name_; }

    void invoke(NSObject* target, const Args& a) const {
        if (target && thunk_) thunk_(*this, target, a);
    }
    void operator()(NSObject* target) const { invoke(target, Args{}); }
    void operator()(NSObject* target, float f) const { invoke(target, Args{f, nullptr, nullptr}); }
    void operator()(NSObject* target, NSObject* o, void* d = nullptr) const { invoke(target, Args{0, o, d}); }

private:
    using Thunk = void (*)(const SEL&, NSObject*, const Args&);

    template <class M>
    void bind(const char* base, int arity, M m, Thunk t) {
        static_assert(sizeof(M) <= sizeof(storage_), "member pointer too large");
        std::string n(base);
        // The selector's text carries one colon per argument, as "update:".
        if (!n.empty() && n.back() != ':') n.append(static_cast<size_t>(arity), ':');
        name_ = lqInternSelectorName(n);
        arity_ = arity;
        std::memcpy(storage_, &m, sizeof(M));
        thunk_ = t;
    }
    template <class M>
    M member() const {
        M m;
        std::memcpy(&m, storage_, sizeof(M));
        return m;
    }

    template <class C>
    static void thunk0(const SEL& s, NSObject* t, const Args&) {
        (static_cast<C*>(t)->*s.member<void (C::*)()>())();
    }
    template <class C>
    static void thunkF(const SEL& s, NSObject* t, const Args& a) {
        (static_cast<C*>(t)->*s.member<void (C::*)(float)>())(a.f);
    }
    template <class C, class A>
    static void thunkO(const SEL& s, NSObject* t, const Args& a) {
        (static_cast<C*>(t)->*s.member<void (C::*)(A*)>())(static_cast<A*>(a.o));
    }
    template <class C, class A>
    static void thunkOD(const SEL& s, NSObject* t, const Args& a) {
        (static_cast<C*>(t)->*s.member<void (C::*)(A*, void*)>())(static_cast<A*>(a.o), a.d);
    }

    const char* name_ = nullptr;
    Thunk thunk_ = nullptr;
    int arity_ = 0;
    alignas(void*) unsigned char storage_[2 * sizeof(void*)] = {};
};

// selector(Class, method): a selector named after the method, bound to it.
#define lq_selector(Class, method) SEL(#method, &Class::method)
