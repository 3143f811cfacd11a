#include "standalone/sysexassembler.h"

#include <algorithm>
#include <cstring>

namespace Zorvani {

using namespace Steinberg;

namespace {
constexpr uint8 kSysexStart = 0xF0;
constexpr uint8 kSysexEnd = 0xF7;
} // namespace

SysexAssembler::SysexAssembler (size_t capacity) : storage (std::max<size_t> (capacity, 2)) {}

void SysexAssembler::drop ()
{
	++droppedCount;
	gathering = skipping = false;
	used = 0;
}

void SysexAssembler::interrupt ()
{
	complete = false;
	if (gathering || skipping)
		drop ();
}

bool SysexAssembler::add (const uint8* bytes, size_t size)
{
	if (complete)
	{
		complete = false;
		used = 0;
	}
	if (!bytes || size == 0)
		return false;
	if (bytes[0] == kSysexStart)
	{
		if (gathering || skipping)
			drop (); // a new message before the old one ended
		gathering = true;
		used = 0;
	}
	else if (!gathering && !skipping)
	{
		++droppedCount; // the rest of a message whose start never came
		return false;
	}
	// The message ends at the first F7; anything after it in the piece belongs to no message.
	const uint8* end = static_cast<const uint8*> (std::memchr (bytes, kSysexEnd, size));
	const size_t take = end ? size_t (end - bytes) + 1 : size;
	if (!skipping && used + take > storage.size ())
	{
		skipping = true;
		gathering = false;
	}
	if (skipping)
	{
		if (end)
			drop ();
		return false;
	}
	std::memcpy (storage.data () + used, bytes, take);
	used += take;
	if (!end)
		return false;
	gathering = false;
	complete = true;
	return true;
}

} // namespace Zorvani
