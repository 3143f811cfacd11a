/*
 * Runs a processor with no editor through ProcessHarness and prints every event that leaves it and
 * every parameter change it reports back. parse fills ProcessOptions from the arguments.
 * runProcessCommand loads the module, opens the processor and builds the harness. runCalls queues
 * the requested changes and notes before the first call, then runs process calls either a set
 * number of times or until one sends nothing. It also collects the sent MIDI as raw bytes for the
 * optional --syx file.
 */
#include "cli/processcommand.h"

#include "hosting/hostsession.h"
#include "hosting/midicodec.h"
#include "hosting/midiformat.h"
#include "hosting/module.h"
#include "hosting/processharness.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

/** Calls after which a run that waits for the device link to fall quiet gives up. */
constexpr int32 kMaxQuietWaitCalls = 1000;

struct Change
{
	ParamID id;
	ParamValue value;
};

struct Note
{
	// parseNote stores the channel given on the command line (1 to 16) as zero-based, so channel 1
	// becomes 0.
	int16 channel; // zero-based
	int16 pitch;
	// The velocity is scaled from 0..127 to 0..1.
	float velocity;
};

struct ProcessOptions
{
	std::string bundle;
	std::string stateIn;
	std::string syxOut;
	// With 0, runCalls stops at the first quiet call after the first one, and never runs more than
	// kMaxQuietWaitCalls calls.
	int32 calls = 0; // 0: until a call sends nothing
	// parse refuses a block size above ProcessHarness::kMaxBlockSize.
	int32 samples = 512;
	std::vector<Change> changes;
	std::vector<Note> notes;
};

/** ID=VALUE. An identifier is a ParamID: one that a narrowing would wrap into another is refused. */
bool parseChange (const char* text, Change& change, std::string& error)
{
	char* end = nullptr;
	errno = 0;
	// For example, "12=0.5" gives id 12 and value 0.5. A text with no '=' after the digits returns
	// false with no error text, so only the usage is printed.
	const unsigned long long id = std::strtoull (text, &end, 10);
	if (end == text || *end != '=')
		return false;
	// strtoull takes a sign and wraps a negative number around.
	if (!std::isdigit (static_cast<unsigned char> (text[0])) || errno == ERANGE ||
	    id > std::numeric_limits<ParamID>::max ())
	{
		error = "--param " + std::string (text, static_cast<size_t> (end - text)) + ": a parameter identifier is a whole number from 0 to " +
		        std::to_string (std::numeric_limits<ParamID>::max ());
		return false;
	}
	const char* valueText = end + 1;
	change = {static_cast<ParamID> (id), std::strtod (valueText, &end)};
	// The value must take the whole rest of the text, so "12=" and "12=0.5x" are refused.
	return end != valueText && *end == 0;
}

bool parseNote (const char* text, Note& note)
{
	int channel = 0, pitch = 0, velocity = 0;
	char tail = 0;
	// The trailing %c catches any extra text: "1:60:100x" converts four fields and is refused.
	// "10:60:127" gives channel 9, pitch 60 and velocity 1.0.
	if (std::sscanf (text, "%d:%d:%d%c", &channel, &pitch, &velocity, &tail) != 3 || channel < 1 || channel > 16 ||
	    pitch < 0 || pitch > 127 || velocity < 0 || velocity > 127)
		return false;
	note = {static_cast<int16> (channel - 1), static_cast<int16> (pitch), static_cast<float> (velocity) / 127.0f};
	return true;
}

bool parseCount (const char* text, int32 minimum, int32& count)
{
	char* end = nullptr;
	long value = std::strtol (text, &end, 10);
	// The count must be the whole text, at least minimum, and at most one million.
	if (end == text || *end != 0 || value < minimum || value > 1000000)
		return false;
	count = static_cast<int32> (value);
	return true;
}

// The value is only peeked at here. i moves past it at the end of the loop, and only after an
// option has used it. A flag with no value, or an unknown flag, falls to the final else and fails.
// The bundle takes the continue, so the argument after it is not skipped.
bool parse (int argc, char** argv, ProcessOptions& options, std::string& error)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
		bool ok = true;
		if (arg == "--state" && value)
			options.stateIn = value;
		else if (arg == "--syx" && value)
			options.syxOut = value;
		else if (arg == "--calls" && value)
			ok = parseCount (value, 0, options.calls);
		else if (arg == "--samples" && value)
			ok = parseCount (value, 1, options.samples) && options.samples <= ProcessHarness::kMaxBlockSize;
		else if (arg == "--param" && value)
			ok = parseChange (value, options.changes.emplace_back (), error);
		else if (arg == "--note" && value)
			ok = parseNote (value, options.notes.emplace_back ());
		else if (arg.rfind ("--", 0) != 0 && options.bundle.empty ())
		{
			options.bundle = arg;
			continue;
		}
		else
			return false;
		if (!ok)
			return false;
		++i;
	}
	return !options.bundle.empty ();
}

// Prints every point of every queue the processor wrote to outputChanges, with the sample offset
// of each point.
void printReportedChanges (int32 call, ParameterChanges& changes)
{
	for (int32 i = 0; i < changes.getParameterCount (); ++i)
	{
		IParamValueQueue* queue = changes.getParameterData (i);
		for (int32 j = 0; queue && j < queue->getPointCount (); ++j)
		{
			int32 offset = 0;
			ParamValue value = 0.0;
			if (queue->getPoint (j, offset, value) == kResultOk)
				std::printf ("call %d @%d  parameter %u -> %g (reported to the host)\n", call, offset,
				             queue->getParameterId (), value);
		}
	}
}

/** Runs the calls; returns the number of events that left "MIDI Out". */
size_t runCalls (ProcessHarness& harness, const ProcessOptions& options, std::vector<uint8>& raw)
{
	// Changes and notes are queued once, before the first run.
	for (const Change& change : options.changes)
		harness.inputChanges.add (change.id, change.value);
	for (const Note& note : options.notes)
		harness.addNoteOn (note.channel, note.pitch, note.velocity);

	const bool untilQuiet = options.calls == 0;
	const int32 limit = untilQuiet ? kMaxQuietWaitCalls : options.calls;
	size_t total = 0;
	for (int32 call = 0; call < limit; ++call)
	{
		harness.run (options.samples);
		const auto& events = harness.outputEvents.all ();
		for (const Event& event : events)
		{
			std::printf ("call %d @%d  %s\n", call, event.sampleOffset, describeEvent (event).c_str ());
			appendRawMidi (event, raw);
		}
		printReportedChanges (call, harness.outputChanges);
		total += events.size ();
		// Call 0 never ends the loop, even when it sends nothing. With events in calls 0 and 1 and
		// none in call 2, three calls run. The total counts every call's events.
		if (untilQuiet && events.empty () && call > 0)
			break;
	}
	return total;
}

} // namespace

void printProcessUsage ()
{
	std::fprintf (stderr,
	              "usage: zorvani-host process [options] BUNDLE.vst3\n"
	              "  runs process calls and prints each event that leaves \"MIDI Out\" on a line of its\n"
	              "  own (channels counted from 1, SysEx as hex); a new processor starts with a full send\n"
	              "  --state FILE         restore the processor from a saved state file first\n"
	              "  --param ID=VALUE     a parameter change (normalised value) in the first call; repeatable\n"
	              "  --note CH:PITCH:VEL  a note-on (MIDI channel 1..16, velocity 0..127) on \"MIDI In\" in the\n"
	              "                       first call; repeatable\n"
	              "  --calls N            run N calls (default: until a call sends nothing)\n"
	              "  --samples N          block size (default 512)\n"
	              "  --syx FILE           write every message sent, as raw MIDI bytes, to FILE for\n"
	              "                       `amidi -p PORT -s FILE`\n");
}

int runProcessCommand (int argc, char** argv)
{
	ProcessOptions options;
	std::string parseError;
	if (!parse (argc, argv, options, parseError))
	{
		if (!parseError.empty ())
			std::fprintf (stderr, "zorvani-host: %s\n", parseError.c_str ());
		printProcessUsage ();
		return 2;
	}
	std::string error;
	auto module = Module::load (options.bundle, error);
	auto session = module ? openProcessor (*module, options.stateIn, error) : nullptr;
	if (!session)
	{
		std::fprintf (stderr, "zorvani-host: %s\n", error.c_str ());
		return 1;
	}
	ProcessHarness harness (session->getComponent (), session->getProcessor ());
	// The harness is inactive when the processor did not take its setup, and the command stops
	// there.
	if (!harness.isActive ())
	{
		std::fprintf (stderr, "zorvani-host: the processor refuses 32-bit processing\n");
		return 1;
	}
	std::vector<uint8> raw;
	size_t total = runCalls (harness, options, raw);
	// The summary line is printed before the --syx file is written, so it appears even when
	// writing fails.
	std::printf ("%zu events, %zu bytes of MIDI\n", total, raw.size ());
	if (!options.syxOut.empty () && !writeFile (options.syxOut, raw))
	{
		std::fprintf (stderr, "zorvani-host: cannot write %s\n", options.syxOut.c_str ());
		return 1;
	}
	return 0;
}

} // namespace Host
} // namespace Zorvani
