// process runs on the host's audio thread: in no path may it allocate or free
// memory. Every malloc and free of the whole program (the loaded bundle
// included) is seen through the sanitizer's allocator hooks and counted while
// the test thread is inside a process call.
#include "support/heapcount.h"
#include "support/loadedprocessor.h"
#include "device/paramids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Zorvani;
using namespace Zorvani::TestSupport;

namespace {

class RealTime : public testing::Test
{
protected:
	void SetUp () override
	{
#ifndef ZORVANI_HAVE_ALLOCATOR_HOOKS
		GTEST_SKIP () << "needs the sanitizer allocator hooks (build with ZORVANI_SANITIZE)";
#endif
	}

	LoadedProcessor p;

	/** Heap operations of the next calls, until one sends nothing (at most limit calls). */
	long runCalls (int limit = 1000)
	{
		long total = 0;
		for (int call = 0; call < limit; ++call)
		{
			bool sent = false;
			total += heapOperationsDuring ([&] { sent = !p.run ().empty (); });
			if (!sent)
				break;
		}
		return total;
	}
};

} // namespace

TEST_F (RealTime, TheCounterSeesAllocationsInTheTestAndInTheBundle)
{
	EXPECT_GT (heapOperationsDuring ([] {
		           int* volatile pointer = new int (1);
		           delete pointer;
	           }),
	           0);
	EXPECT_GT (heapOperationsDuring ([] { LoadedProcessor another; }), 0);
}

TEST_F (RealTime, ProcessNeverTouchesTheHeap)
{
	constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();
	struct Path
	{
		const char* name;
		std::function<void ()> prepare;
	} paths[] = {
	    {"a full send from start to end", [] {}},
	    {"idle", [] {}},
	    {"notes on every channel, switch notes among them",
	     [&] {
		     for (int16 channel = 0; channel < 16; ++channel)
			     for (int16 pitch = 0; pitch < 12; ++pitch)
			     {
				     p.harness.addNoteOn (channel, pitch, pitch % 2 ? 1.0f : 0.2f, pitch);
				     p.harness.addNoteOff (channel, pitch, pitch + 1);
			     }
	     }},
	    {"every parameter and some that are none, with odd values",
	     [&] {
		     double values[] = {0.0, 0.3, 1.0, kNaN, -2.0, 1e300};
		     int i = 0;
		     for (ParamID id = 0; id < 2700; ++id)
			     if (id != kSendConfigId && id != kLoadSlotId && id != kSaveSlotId &&
			         (isRegisteredParamId (id) || id % 97 == 0 || id == 1003))
			     {
				     p.harness.inputChanges.add (id, values[i % 6], i % 64);
				     ++i;
			     }
	     }},
	    {"a configuration change", [&] { p.harness.inputChanges.add (gateParamId (3, kGateLength), 0.7); }},
	    {"send all", [&] { p.harness.inputChanges.add (kSendConfigId, 1.0); }},
	    {"slot, load and save in one call",
	     [&] {
		     p.harness.inputChanges.add (kSlotId, 0.6);
		     p.harness.inputChanges.add (kLoadSlotId, 1.0);
		     p.harness.inputChanges.add (kSaveSlotId, 1.0);
	     }},
	    {"a restored state",
	     [&] {
		     DeviceState state;
		     state.voices[5].noteChannel = 9;
		     ASSERT_TRUE (p.restore (state));
	     }},
	    {"reactivation in the middle of a send",
	     [&] {
		     p.harness.inputChanges.add (kSendConfigId, 1.0);
		     p.run ();
		     p.component ()->setActive (false);
		     p.component ()->setActive (true);
	     }},
	};
	for (const Path& path : paths)
	{
		path.prepare (); // outside the count: the host's side, on the host's threads
		EXPECT_EQ (runCalls (), 0) << path.name;
	}

	// The same without output lists: the pending sends wait, nothing is allocated meanwhile.
	p.harness.withOutputEvents = false;
	p.harness.withOutputChanges = false;
	p.harness.inputChanges.add (kSendConfigId, 1.0);
	p.harness.addNoteOn (12, 1, 1.0f);
	EXPECT_EQ (heapOperationsDuring ([&] { p.run (); }), 0) << "without output lists";
	p.harness.withOutputEvents = true;
	EXPECT_EQ (runCalls (), 0) << "the send that waited";
}

TEST_F (RealTime, WhatAFullOutputListRefusesWaitsWithoutTheHeap)
{
	LoadedProcessor small (3); // takes three events a call: nearly everything waits
	auto runUntilQuiet = [&small] {
		long total = 0;
		bool sent = true;
		for (int call = 0; call < 2000 && sent; ++call)
			total += heapOperationsDuring ([&] { sent = !small.run ().empty (); });
		return total;
	};
	for (int16 channel = 0; channel < 16; ++channel)
	{
		small.harness.addNoteOn (channel, 5, 1.0f);
		small.harness.addNoteOff (channel, 5, 1);
	}
	for (ParamID id : {ParamID (113), ParamID (105), ParamID (1001), ParamID (2003)})
		small.harness.inputChanges.add (id, 0.9);
	small.harness.inputChanges.add (kLoadSlotId, 1.0);
	small.harness.inputChanges.add (kSaveSlotId, 1.0);
	EXPECT_EQ (runUntilQuiet (), 0);
}
