// The ALSA engine's own logic, without a sequencer: which ports the menus offer
// and by what names, SysEx input put back together from the sequencer's pieces,
// and output the sequencer refuses for a while, tried again until it is taken,
// whole and in order. The engine itself against the kernel's sequencer is
// tested in a virtual machine (label vm).
#include "support/heapcount.h"
#include "standalone/alsaseqsink.h"
#include "standalone/outputstage.h"
#include "standalone/portwiring.h"
#include "standalone/seqports.h"
#include "standalone/settings.h"
#include "standalone/sysexassembler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Zorvani;
using Zorvani::TestSupport::heapOperationsDuring;

namespace {

using Message = std::vector<uint8>;

//------------------------------------------------------------------------
// Ports

/** A desktop's sequencer as aconnect -l shows it: the system's ports, Midi Through, an
    interface, a virtual raw MIDI card, a synthesiser program, a bridge and this program. */
std::vector<SeqPortRecord> desktopSequencer ()
{
	auto port = [] (int client, int number, const char* clientName, const char* portName, bool kernel, bool hardware,
	                bool writable, bool readable, bool exported = true) {
		SeqPortRecord record;
		record.client = client;
		record.port = number;
		record.clientName = clientName;
		record.portName = portName;
		record.kernelClient = kernel;
		record.hardwarePort = hardware;
		record.writable = writable;
		record.readable = readable;
		record.exported = exported;
		return record;
	};
	return {
	    port (0, 0, "System", "Timer", true, false, true, true),
	    port (0, 1, "System", "Announce", true, false, false, true),
	    port (14, 0, "Midi Through", "Midi Through Port-0", true, false, true, true),
	    port (20, 0, "Virtual Raw MIDI 1-0", "VirMIDI 1-0", true, false, true, true),
	    port (24, 0, "USB MIDI Interface", "USB MIDI Interface MIDI 1", true, true, true, true),
	    port (24, 1, "USB MIDI Interface", "USB MIDI Interface MIDI 2", true, true, true, false),
	    port (128, 0, "FLUID Synth (1234)", "Synth input port (1234:0)", false, false, true, false),
	    port (129, 0, "Midi-Bridge", "USB MIDI Interface MIDI 1", false, false, true, true),
	    port (130, 0, "Zorvani", "MIDI Out", false, false, false, true),
	    port (130, 1, "Zorvani", "MIDI In", false, false, true, false),
	    port (130, 2, "Zorvani", "announcements", false, false, true, false, false),
	    port (131, 0, "Sequencer", "private", false, false, true, true, false),
	};
}

constexpr int kOwnClient = 130;

TEST (AlsaPorts, MenusListTheKernelsPortsFirstByClientAndPortNameWithoutSystemThroughOrOwnPorts)
{
	struct Case
	{
		PortDirection direction;
		std::vector<std::string> names;
		std::vector<std::string> prettyNames;
		std::vector<bool> physical;
	};
	const Case cases[] = {
	    {PortDirection::kDeviceInputs,
	     {"Virtual Raw MIDI 1-0:VirMIDI 1-0", "USB MIDI Interface:USB MIDI Interface MIDI 1",
	      "USB MIDI Interface:USB MIDI Interface MIDI 2", "FLUID Synth (1234):Synth input port (1234:0)",
	      "Midi-Bridge:USB MIDI Interface MIDI 1"},
	     {"VirMIDI 1-0", "USB MIDI Interface MIDI 1", "USB MIDI Interface MIDI 2", "Synth input port (1234:0)",
	      "USB MIDI Interface MIDI 1"},
	     {true, true, true, false, false}},
	    {PortDirection::kControllerOutputs,
	     {"Virtual Raw MIDI 1-0:VirMIDI 1-0", "USB MIDI Interface:USB MIDI Interface MIDI 1",
	      "Midi-Bridge:USB MIDI Interface MIDI 1"},
	     {"VirMIDI 1-0", "USB MIDI Interface MIDI 1", "USB MIDI Interface MIDI 1"},
	     {true, true, false}},
	};
	// The sequencer's order is by client number; a program's port listed before a kernel's still follows it.
	std::vector<SeqPortRecord> records = desktopSequencer ();
	std::swap (records[3], records[7]);
	for (const Case& c : cases)
	{
		const std::vector<MidiPortInfo> ports = listSeqPorts (records, c.direction, kOwnClient);
		std::vector<std::string> names, prettyNames;
		std::vector<bool> physical;
		for (const MidiPortInfo& port : ports)
		{
			names.push_back (port.name);
			prettyNames.push_back (port.prettyName);
			physical.push_back (port.physical);
		}
		EXPECT_EQ (names, c.names);
		EXPECT_EQ (prettyNames, c.prettyNames);
		EXPECT_EQ (physical, c.physical);
	}
}

TEST (AlsaPorts, APortIsFoundByItsFullNameItsAddressOrItsOwnNameWhenThatIsUnique)
{
	const std::vector<SeqPortRecord> records = desktopSequencer ();
	struct Case
	{
		PortDirection direction;
		std::string typed;
		std::string found; ///< empty: none
	};
	const Case cases[] = {
	    {PortDirection::kDeviceInputs, "USB MIDI Interface:USB MIDI Interface MIDI 2",
	     "USB MIDI Interface:USB MIDI Interface MIDI 2"},
	    {PortDirection::kDeviceInputs, "24:1", "USB MIDI Interface:USB MIDI Interface MIDI 2"},
	    {PortDirection::kDeviceInputs, "USB MIDI Interface:0", "USB MIDI Interface:USB MIDI Interface MIDI 1"},
	    {PortDirection::kDeviceInputs, "VirMIDI 1-0", "Virtual Raw MIDI 1-0:VirMIDI 1-0"},
	    // Two clients have a port of this name (the interface and a bridge to it): ambiguous.
	    {PortDirection::kDeviceInputs, "USB MIDI Interface MIDI 1", ""},
	    {PortDirection::kDeviceInputs, "USB MIDI Interface MIDI 2", "USB MIDI Interface:USB MIDI Interface MIDI 2"},
	    // An input only, an own port, the system's, Midi Through, a private port, nothing at all.
	    {PortDirection::kControllerOutputs, "USB MIDI Interface:USB MIDI Interface MIDI 2", ""},
	    {PortDirection::kDeviceInputs, "Zorvani:MIDI In", ""},
	    {PortDirection::kDeviceInputs, "0:0", ""},
	    {PortDirection::kDeviceInputs, "Midi Through:Midi Through Port-0", ""},
	    {PortDirection::kDeviceInputs, "131:0", ""},
	    {PortDirection::kDeviceInputs, "USB MIDI Interface:7", ""},
	    {PortDirection::kDeviceInputs, "", ""},
	};
	for (const Case& c : cases)
	{
		const SeqPortRecord* record = findSeqPort (records, c.direction, c.typed, kOwnClient);
		EXPECT_EQ (record ? seqPortName (*record) : std::string (), c.found) << c.typed;
	}
}

TEST (AlsaPorts, EachBackEndRemembersItsOwnPortsAndTheChoiceOfBackEnd)
{
	const std::string path = (std::filesystem::temp_directory_path () / "zorvani-alsaseq-settings").string ();
	AppSettings settings;
	settings.midiOut = "system:midi_playback_1";
	settings.backend = kJackBackend;
	settings.port (kAlsaBackend, true) = "USB MIDI Interface:USB MIDI Interface MIDI 1";
	settings.port (kAlsaBackend, false) = "Keys:Keys MIDI 1";
	std::string error;
	ASSERT_TRUE (writeSettings (path, settings, error)) << error;
	AppSettings read = readSettings (path);
	std::remove (path.c_str ());
	EXPECT_EQ (read.backend, kJackBackend);
	EXPECT_EQ (read.port (kJackBackend, true), "system:midi_playback_1");
	EXPECT_EQ (read.port (kJackBackend, false), "");
	EXPECT_EQ (read.port (kAlsaBackend, true), "USB MIDI Interface:USB MIDI Interface MIDI 1");
	EXPECT_EQ (read.port (kAlsaBackend, false), "Keys:Keys MIDI 1");
	read.alsaMidiIn = "Keys\nbackend=jack";
	EXPECT_FALSE (writeSettings (path, read, error));
}

//------------------------------------------------------------------------
// SysEx input

Message sysex (size_t size, uint8 seed)
{
	Message bytes (size);
	bytes.front () = 0xF0;
	for (size_t i = 1; i + 1 < size; ++i)
		bytes[i] = uint8 ((i * 7 + seed) & 0x7F);
	bytes.back () = 0xF7;
	return bytes;
}

/** bytes in pieces of the sizes given (the last piece takes the rest). */
std::vector<Message> pieces (const Message& bytes, std::vector<size_t> sizes)
{
	std::vector<Message> result;
	size_t at = 0;
	for (size_t size : sizes)
	{
		result.emplace_back (bytes.begin () + long (at), bytes.begin () + long (at + size));
		at += size;
	}
	result.emplace_back (bytes.begin () + long (at), bytes.end ());
	return result;
}

TEST (AlsaSysexInput, PiecesBecomeWholeMessagesAndBrokenOnesAreDroppedAndCounted)
{
	const Message save = sysex (1454, 3), small = sysex (12, 9), huge = sysex (5000, 1);
	struct Case
	{
		const char* name;
		std::vector<Message> steps;
		std::vector<Message> expected;
		uint64 dropped;
	};
	auto join = [] (std::initializer_list<std::vector<Message>> parts) {
		std::vector<Message> all;
		for (const auto& part : parts)
			all.insert (all.end (), part.begin (), part.end ());
		return all;
	};
	const Message interruption; // another kind of message comes
	const Message saveStart (save.begin (), save.begin () + 300);
	const Case cases[] = {
	    {"whole", {small}, {small}, 0},
	    {"the save command in the kernel's 256-byte pieces", pieces (save, {256, 256, 256, 256, 256}), {save}, 0},
	    {"one byte at a time at its ends", pieces (small, {1, 10}), {small}, 0},
	    {"cut off by a note, the next one whole", {saveStart, interruption, small}, {small}, 1},
	    {"a new start before the end", {saveStart, small}, {small}, 1},
	    {"the rest of a message whose start was lost", join ({{Message (save.begin () + 300, save.end ())}, {small}}),
	     {small},
	     1},
	    {"longer than the storage, then one that fits", join ({pieces (huge, {4000}), {small}}), {small}, 1},
	    {"bytes after the end belong to no message", {[&] {
		                                                   Message piece = small;
		                                                   piece.insert (piece.end (), {0x01, 0x02});
		                                                   return piece;
	                                                   }()},
	     {small},
	     0},
	};
	for (const Case& c : cases)
	{
		SysexAssembler assembler (4096);
		std::vector<Message> got;
		for (const Message& step : c.steps)
		{
			if (step.empty ())
				assembler.interrupt ();
			else if (assembler.add (step.data (), step.size ()))
				got.emplace_back (assembler.message (), assembler.message () + assembler.messageSize ());
		}
		EXPECT_EQ (got, c.expected) << c.name;
		EXPECT_EQ (assembler.dropped (), c.dropped) << c.name;
	}
}

#ifdef ZORVANI_HAVE_ALLOCATOR_HOOKS
TEST (AlsaSysexInput, AssemblingTouchesNoHeap)
{
	SysexAssembler assembler (4096);
	const std::vector<Message> parts = pieces (sysex (1454, 5), {256, 256, 256, 256, 256});
	EXPECT_EQ (heapOperationsDuring ([&] {
		          for (const Message& part : parts)
			          assembler.add (part.data (), part.size ());
	          }),
	          0);
	EXPECT_EQ (assembler.messageSize (), 1454u);
}
#endif

//------------------------------------------------------------------------
// Output

/** The client's output buffer and the sequencer behind it: events wait in the buffer until a drain
    hands them over, which the sequencer refuses while told to. What it took is kept as raw MIDI. */
class SequencerStandIn : public ISeqOutput
{
public:
	explicit SequencerStandIn (size_t bufferBytes) : bufferBytes (bufferBytes)
	{
		snd_midi_event_new (0, &decoder);
		snd_midi_event_no_status (decoder, 1);
		waiting.reserve (4096);
		delivered.reserve (4096);
	}
	~SequencerStandIn () override { snd_midi_event_free (decoder); }

	int output (snd_seq_event_t& event) override
	{
		Message bytes;
		if (snd_seq_ev_is_variable (&event))
		{
			const auto* data = static_cast<const uint8*> (event.data.ext.ptr);
			bytes.assign (data, data + event.data.ext.len);
		}
		else
		{
			uint8 buffer[16];
			snd_midi_event_reset_decode (decoder);
			const long size = snd_midi_event_decode (decoder, buffer, sizeof (buffer), &event);
			bytes.assign (buffer, buffer + (size > 0 ? size : 0));
		}
		EXPECT_TRUE (snd_seq_ev_is_direct (&event));
		EXPECT_EQ (event.dest.client, SND_SEQ_ADDRESS_SUBSCRIBERS);
		EXPECT_EQ (event.source.port, 3);
		const size_t footprint = bytes.size () + sizeof (snd_seq_event_t);
		if (bufferedBytes + footprint > bufferBytes && drain () != 0)
			return -EAGAIN;
		if (refuseOutputs > 0)
		{
			--refuseOutputs;
			return -EAGAIN;
		}
		bufferedBytes += footprint;
		waiting.push_back (std::move (bytes));
		return int (waiting.size ());
	}
	int drain () override
	{
		if (refuseDrains > 0 && !waiting.empty ())
		{
			--refuseDrains;
			return -EAGAIN;
		}
		for (Message& message : waiting)
			delivered.push_back (std::move (message));
		waiting.clear ();
		bufferedBytes = 0;
		return 0;
	}

	size_t bufferBytes;
	size_t bufferedBytes = 0;
	int refuseDrains = 0;
	int refuseOutputs = 0;
	std::vector<Message> waiting, delivered;

private:
	snd_midi_event_t* decoder = nullptr;
};

/** Notes, controllers, a program change, a pitch bend and SysEx up to the save command's length. */
std::vector<Message> mixedOutput ()
{
	std::vector<Message> messages {{0x90, 60, 100}, {0xB0, 7, 127}, sysex (1454, 2), {0x80, 60, 0},
	                               {0xC3, 5},       {0xE1, 0, 64},  {0x9F, 1, 0}};
	for (int i = 0; i < 200; ++i)
		messages.push_back (i % 25 == 0 ? sysex (size_t (20 + i), uint8 (i)) : Message {0xBC, uint8 (i % 120), uint8 (i % 128)});
	return messages;
}

/** Runs messages through a stage at the cable's pace into sink, in blocks of 256 frames of 48 kHz,
    until the stage is empty or maxBlocks have run. */
int runThroughStage (const std::vector<Message>& messages, AlsaSeqSink& sink, OutputStage& stage, int maxBlocks)
{
	stage.reset (48000.0);
	for (const Message& message : messages)
		stage.push (0, message.data (), uint32 (message.size ()));
	int blocks = 0;
	while (!stage.isEmpty () && blocks < maxBlocks)
	{
		sink.flush ();
		stage.drain (256, sink);
		++blocks;
	}
	sink.flush ();
	return blocks;
}

TEST (AlsaOutput, EveryMessageReachesTheSequencerWholeAndInOrderThroughRefusals)
{
	const std::vector<Message> messages = mixedOutput ();
	struct Case
	{
		const char* name;
		int refuseDrains;
		int refuseOutputs;
	};
	const Case cases[] = {{"taken at once", 0, 0}, {"drains refused", 40, 0}, {"events refused", 0, 25},
	                      {"both", 30, 30}};
	for (const Case& c : cases)
	{
		SequencerStandIn sequencer (65536);
		sequencer.refuseDrains = c.refuseDrains;
		sequencer.refuseOutputs = c.refuseOutputs;
		AlsaSeqSink sink (sequencer, 3, 65536);
		OutputStage stage;
		runThroughStage (messages, sink, stage, 100000);
		EXPECT_EQ (sequencer.delivered, messages) << c.name;
		EXPECT_TRUE (sequencer.waiting.empty ()) << c.name;
		EXPECT_EQ (stage.status.messagesLost.load (), 0u) << c.name;
		const bool refused = c.refuseDrains + c.refuseOutputs > 0;
		EXPECT_EQ (sink.getRefusals () > 0, refused) << c.name;
		// Each refusal held the stage: the message went again in a later block.
		EXPECT_EQ (stage.status.portRefusals.load () > 0, refused) << c.name;
	}
}

TEST (AlsaOutput, AMessageLargerThanTheBufferIsCountedLostAndTheRestGoesOn)
{
	SequencerStandIn sequencer (1024);
	AlsaSeqSink sink (sequencer, 3, 1024);
	OutputStage stage;
	const std::vector<Message> messages {{0x90, 1, 2}, sysex (1454, 1), {0x80, 1, 0}, {0x42, 1}, {0xB0, 1, 2}};
	runThroughStage (messages, sink, stage, 1000);
	// Too large for the client's buffer, and bytes that are no message: neither can ever go.
	EXPECT_EQ (sequencer.delivered, (std::vector<Message> {{0x90, 1, 2}, {0x80, 1, 0}, {0xB0, 1, 2}}));
	EXPECT_EQ (stage.status.messagesLost.load (), 2u);
}

TEST (AlsaOutput, AFullSendLeavesAtTheCablesPace)
{
	// While the sequencer takes everything at once, the stage alone sets the pace: 3,125 bytes a
	// second, no more in any block than what the cable carried by its end plus one message.
	SequencerStandIn sequencer (65536);
	AlsaSeqSink sink (sequencer, 3, 65536);
	OutputStage stage;
	const std::vector<Message> messages = mixedOutput ();
	size_t total = 0;
	for (const Message& message : messages)
		total += message.size ();
	const int blocks = runThroughStage (messages, sink, stage, 100000);
	const double seconds = blocks * 256 / 48000.0;
	EXPECT_NEAR (seconds, double (total) / kDinBytesPerSecond, 0.02);
	EXPECT_EQ (sequencer.delivered, messages);
}

#ifdef ZORVANI_HAVE_ALLOCATOR_HOOKS
TEST (AlsaOutput, WritingTouchesNoHeap)
{
	// The stand-in keeps its bytes in vectors: with room reserved, only the sink's own path counts.
	class Counting : public ISeqOutput
	{
	public:
		int output (snd_seq_event_t&) override { return ++events; }
		int drain () override { return 0; }
		int events = 0;
	} sequencer;
	AlsaSeqSink sink (sequencer, 3, 65536);
	const Message save = sysex (1454, 4);
	const Message note {0x90, 60, 1};
	EXPECT_EQ (heapOperationsDuring ([&] {
		          sink.write (0, save.data (), uint32 (save.size ()));
		          sink.write (0, note.data (), uint32 (note.size ()));
	          }),
	          0);
	EXPECT_EQ (sequencer.events, 2);
}
#endif

} // namespace
