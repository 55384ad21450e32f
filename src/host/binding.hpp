#pragma once

// Which implementation of a host interface is in use: the operating
// system's, unless a test bound a double in its place.
template <class Interface>
class HostBinding {
 public:
  explicit HostBinding(Interface& host) : host_(host), bound_(&host) {}

  Interface& Bound() const { return *bound_; }

  // Binds `replacement` (nullptr: the host's own again); returns the previous binding.
  Interface* Bind(Interface* replacement) {
    Interface* previous = bound_;
    bound_ = replacement != nullptr ? replacement : &host_;
    return previous;
  }

 private:
  Interface& host_;
  Interface* bound_;
};
