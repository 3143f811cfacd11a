// Little-endian state streams assembled item by item, for feeding readers
// exactly the bytes a case needs.
#pragma once

#include "public.sdk/source/common/memorystream.h"

#include <cstring>
#include <vector>

namespace Zorvani {
namespace TestSupport {

class StreamBuilder
{
public:
	StreamBuilder& int32 (Steinberg::int32 value) { return raw (&value, sizeof (value)); }
	StreamBuilder& int16 (Steinberg::int16 value) { return raw (&value, sizeof (value)); }
	StreamBuilder& real (double value) { return raw (&value, sizeof (value)); }
	StreamBuilder& boolean (bool value) { return int16 (value ? 1 : 0); }

	const std::vector<Steinberg::uint8>& bytes () const { return data; }

	/** A readable stream over the first size bytes (all when size is negative). */
	Steinberg::IPtr<Steinberg::MemoryStream> stream (long size = -1) const;

private:
	StreamBuilder& raw (const void* bytes, size_t size)
	{
		// The machines this runs on are little-endian, as the stream is.
		auto* first = static_cast<const Steinberg::uint8*> (bytes);
		data.insert (data.end (), first, first + size);
		return *this;
	}

	std::vector<Steinberg::uint8> data;
};

/** A stream holding the given bytes. */
inline Steinberg::IPtr<Steinberg::MemoryStream> streamOf (const std::vector<Steinberg::uint8>& bytes, long size = -1)
{
	auto count = size < 0 ? bytes.size () : static_cast<size_t> (size);
	auto* memory = new Steinberg::MemoryStream;
	Steinberg::int32 written = 0;
	if (count > 0)
		memory->write (const_cast<Steinberg::uint8*> (bytes.data ()), static_cast<Steinberg::int32> (count), &written);
	memory->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
	return Steinberg::owned (memory);
}

/** Every byte of a stream, read from its start. */
inline std::vector<Steinberg::uint8> readAll (Steinberg::IBStream& stream)
{
	std::vector<Steinberg::uint8> bytes;
	Steinberg::int64 position = 0;
	stream.seek (0, Steinberg::IBStream::kIBSeekSet, &position);
	Steinberg::uint8 buffer[256];
	Steinberg::int32 count = 0;
	while (stream.read (buffer, sizeof (buffer), &count) == Steinberg::kResultOk && count > 0)
		bytes.insert (bytes.end (), buffer, buffer + count);
	return bytes;
}

inline Steinberg::IPtr<Steinberg::MemoryStream> StreamBuilder::stream (long size) const
{
	return streamOf (data, size);
}

} // namespace TestSupport
} // namespace Zorvani
