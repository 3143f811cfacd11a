// Counts the mallocs and frees a piece of code makes on the calling thread, through the
// sanitizer runtime's allocator hooks: the proof that a real-time path touches no heap.
// Without a sanitizer there are no hooks (ZORVANI_HAVE_ALLOCATOR_HOOKS is left undefined) and
// tests that need them skip.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVANI_HAVE_ALLOCATOR_HOOKS 1
// From the sanitizer runtime's allocator interface (GCC does not install its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));
#endif

namespace Zorvani {
namespace TestSupport {
namespace HeapCount {

inline thread_local bool counting = false;
inline std::atomic<long> operations {0};

#ifdef ZORVANI_HAVE_ALLOCATOR_HOOKS
inline void onMalloc (const volatile void*, size_t)
{
	if (counting)
		++operations;
}
inline void onFree (const volatile void* pointer)
{
	if (counting && pointer)
		++operations;
}
#endif

} // namespace HeapCount

/** Mallocs and frees that f makes on this thread. */
inline long heapOperationsDuring (const std::function<void ()>& f)
{
#ifdef ZORVANI_HAVE_ALLOCATOR_HOOKS
	static const int installed = __sanitizer_install_malloc_and_free_hooks (HeapCount::onMalloc, HeapCount::onFree);
	(void)installed;
#endif
	HeapCount::operations = 0;
	HeapCount::counting = true;
	f ();
	HeapCount::counting = false;
	return HeapCount::operations.load ();
}

} // namespace TestSupport
} // namespace Zorvani
