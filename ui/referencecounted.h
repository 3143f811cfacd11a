// Intrusive reference counting: an object starts with one reference held by its creator.
// remember() adds a reference, forget() drops one and deletes the object at zero.
#pragma once

#include <cstdint>
#include <utility>

namespace Zorvani::UI {

class CBaseObject
{
public:
	CBaseObject () = default;
	CBaseObject (const CBaseObject&) : CBaseObject () {}
	CBaseObject& operator= (const CBaseObject&) { return *this; }
	virtual ~CBaseObject () = default;

	void remember () { ++referenceCount; }
	void forget ()
	{
		if (--referenceCount == 0)
			delete this;
	}
	int32_t getNbReference () const { return referenceCount; }

private:
	int32_t referenceCount = 1;
};

// Holds one reference. Constructing from a raw pointer adds a reference; use makeOwned or
// owned() to adopt the creator's reference instead.
template <typename T>
class SharedPointer
{
public:
	SharedPointer () = default;
	SharedPointer (T* pointer, bool addReference = true) : object (pointer)
	{
		if (object && addReference)
			object->remember ();
	}
	SharedPointer (const SharedPointer& other) : SharedPointer (other.object) {}
	SharedPointer (SharedPointer&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
	template <typename U>
	SharedPointer (const SharedPointer<U>& other) : SharedPointer (other.get ())
	{}
	~SharedPointer () { reset (); }

	SharedPointer& operator= (const SharedPointer& other)
	{
		SharedPointer copy (other);
		std::swap (object, copy.object);
		return *this;
	}
	SharedPointer& operator= (SharedPointer&& other) noexcept
	{
		std::swap (object, other.object);
		return *this;
	}
	SharedPointer& operator= (T* other) { return *this = SharedPointer (other); }

	void reset ()
	{
		if (auto old = std::exchange (object, nullptr))
			old->forget ();
	}
	T* get () const { return object; }
	T* operator->() const { return object; }
	T& operator* () const { return *object; }
	explicit operator bool () const { return object != nullptr; }
	operator T* () const { return object; }

private:
	T* object = nullptr;
};

template <typename T>
SharedPointer<T> owned (T* object)
{
	return SharedPointer<T> (object, false);
}

template <typename T, typename... Args>
SharedPointer<T> makeOwned (Args&&... args)
{
	return owned (new T (std::forward<Args> (args)...));
}

} // namespace Zorvani::UI
