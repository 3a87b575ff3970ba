/*
 * Mivu: real-time MPEG-1 and MPEG-2 encoding with Layer II audio and program streams.
 *
 * A whole encode, which writes "film.mpg":
 *
 *   int encode(const void* (*next_frame)(void), const AudioInput* (*next_sound)(void)) {
 *     StreamSelection streams = {1, 1, {'f', 'i', 'l', 'm', 0}};
 *     OpenSettings settings = {0};
 *     settings.size = sizeof settings;
 *     settings.stream_kind = MIVU_KIND_DVD;
 *     settings.input_format = MIVU_INPUT_YV12;
 *     settings.input_width = 720;
 *     settings.input_height = 576;
 *     settings.frame_rate_code = MIVU_FPS_25;
 *     settings.video_format = MIVU_VIDEO_FORMAT_PAL;
 *     settings.level = MIVU_LEVEL_MAIN;
 *     settings.gop_length = 12;
 *     settings.bit_rate = 6000000;
 *     settings.audio_bitrate_index = MIVU_AUDIO_224_KBPS;
 *     settings.audio_sample_rate = 48000;
 *
 *     MivuHandle encoder = MivuCreateMPEGContext();
 *     int ok = MivuOpenEncoder(encoder, &streams, &settings);
 *     const void* frame;
 *     for (int64_t pts = 0; ok && (frame = next_frame()); pts += MIVU_TICKS_PER_SECOND / 25) {
 *       ok = MivuSetVideoPTS(encoder, MIVU_LOW_WORD(pts), MIVU_HIGH_WORD(pts)) &&
 *            MivuCompressVideoFrame(encoder, frame, 0, 0) &&
 *            MivuCompressAudioFrame(encoder, next_sound(), 0);
 *     }
 *     ok = MivuFinishEncoder(encoder) && ok;
 *     MivuDeleteMPEGContext(encoder);
 *     return ok;
 *   }
 *
 * Call order. Create a context, set its modes, open it, feed it, finish it, delete it. A context
 * may be opened again at any time; each open starts a new stream.
 *
 * Results. Unless a call says otherwise it returns 1 for success and 0 for failure. A handle that
 * names no context, a null pointer and a lack of memory are failures. No call throws.
 *
 * Messages. Go by the results, since most faults show nothing: not a full disk, nor refused
 * settings, nor a program stream's file that cannot be created. A short text on standard output
 * tells of a refused stamp, and of a frame or Layer II samples that are null, come before the open
 * or come after the stream has failed. Some faults are shown in a message box on Windows and on
 * standard error elsewhere, among them an elementary stream's file that cannot be created, a
 * picture too large for a record and a missing AC-3 library. Every Layer II stream prints a line on
 * standard error as it codes its first frame.
 *
 * Ownership. The library keeps no pointer of the host's beyond the call that it was passed to.
 *
 * Threads. All coding happens on the calling thread, and contexts are independent of each other.
 * The calls on one context take turns, and a stop or finish has the next turn. Only
 * MivuSetInputMode, the deletion and the calls under "Taking the output" run beside all others; the
 * latter on one thread for each stream.
 *
 * A compress call that waits on a full ring keeps its turn. Its wait ends when the host takes a
 * record of that stream, and for good with MivuStopTranscode, MivuFinishEncoder, the finish of its
 * own stream or the deletion. Every other call that takes a turn queues behind it: the other
 * stream's feeding and finish, the stamps, the other modes, MivuOpenEncoder, MivuGetSeqHdr,
 * MivuGetAudioFormat and MivuConvertFrame. Never make those on the thread that takes the records.
 *
 * A call may come from within another on the same thread, as when a message box runs the host's
 * window procedures and timers. On the same context it never waits for the outer call: those that
 * take a turn, MivuDoMplex and MivuSourceRequirement fail at once, and the others are served.
 *
 * Unloading the library, which no call may overlap, deletes the contexts that are left. So does
 * leaving the process, except on Windows, where the system takes their threads and temporary files
 * away and the AC-3 library's compressor is not deleted.
 *
 * Layout. The records are packed to 4 bytes on every target. Names are UTF-16 on every target.
 *
 * Floating point. No result depends on the calling thread's precision, rounding or exception masks.
 * A call leaves those as it found them, but may clear the x87's exception flags.
 */
#ifndef MIVU_MIVU_H
#define MIVU_MIVU_H

#include <stdint.h>

#if defined(_WIN32)
#define MIVU_CALL __stdcall
#define MIVU_API
#else
#define MIVU_CALL
#define MIVU_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
typedef char16_t MivuChar;
#else
typedef uint16_t MivuChar;
#endif

/* Names a context. 0 never does. */
typedef uint32_t MivuHandle;

/* A time stamp is a signed 64-bit count, passed as two words. */
#define MIVU_LOW_WORD(stamp) ((uint32_t)(uint64_t)(stamp))
#define MIVU_HIGH_WORD(stamp) ((int32_t)((int64_t)(stamp) >> 32))

/* ---- Constants ------------------------------------------------------------------------------- */

enum {
  MIVU_TICKS_PER_SECOND = 27000000,
  MIVU_MAX_NAME_LENGTH = 255,     /* characters of a base name, without its terminator */
  MIVU_MIN_SETTINGS_SIZE = 106,   /* the least OpenSettings.size */
  MIVU_MAX_USER_DATA = 256,       /* bytes; more are cut off */
  MIVU_MAX_PACK_SIZE = 2324,      /* room that suffices for any call of MivuDoMplex */
  MIVU_MAX_PAYLOAD_SIZE = 250000, /* room that MivuGetFrameData needs */
  MIVU_MAX_SEQ_HDR_SIZE = 150,    /* room that MivuGetSeqHdr needs */
  MIVU_STATUS_SIZE = 256,         /* room that MivuGetStatus needs */
  MIVU_AC3_INPUT_SIZE = 6144      /* bytes that MivuCompressAudioAC3 reads */
};

enum { MIVU_FAILURE = 0, MIVU_SUCCESS = 1 };

/*
 * MivuSetOutputMode:   video and audio    video alone          audio alone
 *   FILE               program stream     elementary stream    elementary stream
 *   PACKS              MivuDoMplex        nothing (*)          elementary stream, to the file
 *   RECORDS            MivuGetFrameData   MivuGetFrameData     cannot be opened
 *
 * (*) Video alone is multiplexed only with MIVU_EX_FORCE_MULTIPLEX. Without that flag
 * MIVU_OUTPUT_PACKS gives no packs, and the coded video is thrown away.
 */
enum { MIVU_OUTPUT_FILE = 0, MIVU_OUTPUT_PACKS = 1, MIVU_OUTPUT_RECORDS = 2 };

/*
 * MivuSetEncoderMode: where records wait for the host.
 *   RINGS   100 records a stream. When they are all waiting, the compress call waits too.
 *   QUEUES  Batches of records, which go to temporary files when the host falls behind. The
 *           compress call never waits. While the disk is behind too, as small batches make
 *           likely, it refuses its input, which may then be offered again.
 */
enum { MIVU_ENCODER_RINGS = 0, MIVU_ENCODER_QUEUES = 1 };

/* MivuSetInputMode: whether MivuStopTranscode delivers the frames held for reordering. */
enum { MIVU_STOP_KEEPS_FRAMES = 0, MIVU_STOP_DELIVERS_FRAMES = 1 };

/* MivuSetEncoderModeEx: any combination. */
#define MIVU_EX_UNCHECKED_ASPECT 0x01000000u /* an aspect code out of range is not repaired */
#define MIVU_EX_FORCE_MULTIPLEX 0x10000000u  /* video alone is multiplexed too */
/* Batches of 10 records, no smoothing of their DTS, and the host's aspect code for VideoCD. */
#define MIVU_EX_LIVE 0x80000000u

/*
 * MivuSetAudioFormat. AC3 makes the open load the external AC-3 library, MivuAC3Encoder.dll on
 * Windows and libMivuAC3Encoder.so elsewhere. It is looked for in three places in turn:
 *   1. beside this library
 *   2. on Windows the system's safe default folders: the program's folder and the system folder,
 *      neither the current folder nor PATH (a Windows without that search, Vista or 7 without
 *      update KB2533623, skips this place); elsewhere the dynamic loader's own search
 *   3. the folder that the installation's registry value "Codec Path" names on Windows, and
 *      MIVU_CODEC_PATH elsewhere; both are read once in a process
 * On Windows the AC-3 library's own imports come from its folder and the system's, and where
 * Windows lacks that search, from those first.
 */
enum { MIVU_AUDIO_FORMAT_LAYER2 = 1, MIVU_AUDIO_FORMAT_AC3 = 3 };

/*
 * OpenSettings.stream_kind. The disc kinds override some settings:
 *   VIDEO_CD  352 wide, reference distance 3, aspect code, constant rate; 1,150,000 bit/s in place
 *             of a rate outside 1,100,000 to 1,151,929. The disc has room for no more than
 *             1,150,000 bit/s with 224 kbit/s of audio, so the host must keep the two together
 *             within 1,374,000 bit/s
 *   SVCD      480 by 480 at 29.97 or 480 by 576 at 25 frames a second, reference distance 3; the
 *             host must keep video and audio together within the disc's 2,700,000 bit/s
 *   DVD       at most 8,000,000 bit/s, reference distance 3, 352 wide in place of 360 or less
 * Rates that overrun a disc fail no call: the stream falls ever further behind its stamps.
 */
enum {
  MIVU_KIND_MPEG1 = 0,    /* MPEG-1, packs of 2324 bytes */
  MIVU_KIND_VIDEO_CD = 1, /* MPEG-1, packs of 2324 bytes */
  MIVU_KIND_MPEG2 = 2,    /* MPEG-2, packs of 2048 bytes */
  MIVU_KIND_SVCD = 3,     /* MPEG-2, packs of 2324 bytes */
  MIVU_KIND_DVD = 4       /* MPEG-2, packs of 2048 bytes */
};

/* OpenSettings.input_format. Rows have no padding; w and h are the input size. */
enum {
  MIVU_INPUT_RGB24 = 0,   /* B, G, R; bottom row first; 3wh bytes */
  MIVU_INPUT_RGB32 = 1,   /* B, G, R, unused; bottom row first; 4wh bytes */
  MIVU_INPUT_YV12 = 2,    /* Y, then Cr and Cb of wh / 4 bytes each, in rows of w / 2 */
  MIVU_INPUT_UYVY = 3,    /* Cb, Y, Cr, Y; 2wh bytes */
  MIVU_INPUT_YUY2 = 4,    /* Y, Cb, Y, Cr; 2wh bytes */
  MIVU_INPUT_YUY2_ALT = 5 /* the same */
};

/* OpenSettings.frame_rate_code. Any other value counts as 25 frames a second. */
enum {
  MIVU_FPS_23_976 = 1,
  MIVU_FPS_24 = 2,
  MIVU_FPS_25 = 3,
  MIVU_FPS_29_97 = 4,
  MIVU_FPS_30 = 5,
  MIVU_FPS_50 = 6,
  MIVU_FPS_59_94 = 7,
  MIVU_FPS_60 = 8
};

/* OpenSettings.aspect_ratio of the MPEG-2 kinds. MPEG-1 has the codes of ISO/IEC 11172-2. */
enum { MIVU_ASPECT_SQUARE = 1, MIVU_ASPECT_4_3 = 2, MIVU_ASPECT_16_9 = 3, MIVU_ASPECT_221_100 = 4 };

/* OpenSettings.video_format. PAL picks the PAL form of a kind, any other value the NTSC form. */
enum { MIVU_VIDEO_FORMAT_PAL = 1, MIVU_VIDEO_FORMAT_NTSC = 2 };

/*
 * OpenSettings.level, which MIVU_KIND_MPEG2 announces as it is given. MAIN and HIGH also cap the
 * decoder's buffer, so give MAIN for the discs.
 */
enum { MIVU_LEVEL_HIGH = 4, MIVU_LEVEL_HIGH_1440 = 6, MIVU_LEVEL_MAIN = 8, MIVU_LEVEL_LOW = 10 };

/* OpenSettings.audio_mode. MONO takes one channel of PCM, the others two. */
enum {
  MIVU_AUDIO_STEREO = 0,
  MIVU_AUDIO_JOINT_STEREO = 1,
  MIVU_AUDIO_DUAL_CHANNEL = 2,
  MIVU_AUDIO_MONO = 3
};

/* OpenSettings.audio_bitrate_index. Any other value counts as 224; mono ends at 192. */
enum {
  MIVU_AUDIO_32_KBPS = 1,
  MIVU_AUDIO_48_KBPS = 2,
  MIVU_AUDIO_56_KBPS = 3,
  MIVU_AUDIO_64_KBPS = 4,
  MIVU_AUDIO_80_KBPS = 5,
  MIVU_AUDIO_96_KBPS = 6,
  MIVU_AUDIO_112_KBPS = 7,
  MIVU_AUDIO_128_KBPS = 8,
  MIVU_AUDIO_160_KBPS = 9,
  MIVU_AUDIO_192_KBPS = 10,
  MIVU_AUDIO_224_KBPS = 11,
  MIVU_AUDIO_256_KBPS = 12,
  MIVU_AUDIO_320_KBPS = 13,
  MIVU_AUDIO_384_KBPS = 14
};

/* FrameRecord.type, going in. */
enum { MIVU_WANT_VIDEO = 0, MIVU_WANT_AUDIO = 1 };

/* FrameRecord.type, coming out. */
enum {
  MIVU_RECORD_AUDIO = 1, /* Layer II frames or an LPCM packet */
  MIVU_RECORD_I_PICTURE = 2,
  MIVU_RECORD_P_PICTURE = 3,
  MIVU_RECORD_B_PICTURE = 4,
  MIVU_RECORD_AC3 = 19
};

/* Results of MivuGetFrameData. */
enum { MIVU_FRAME_ERROR = -1, MIVU_FRAME_DATA = 1, MIVU_FRAME_NONE = 2 };

/* Results of MivuSourceRequirement. */
enum { MIVU_NEEDS_AUDIO = 0, MIVU_NEEDS_VIDEO = 1 };

/* ---- Records --------------------------------------------------------------------------------- */

#pragma pack(push, 4)

/*
 * The output file is the base name, with ".mpg" added if it has no extension; an empty name stands
 * for "KorvaneMpeg". Audio alone with MIVU_EX_FORCE_MULTIPLEX gets ".mpa" as its extension. Nothing
 * behind the name's terminator is read.
 */
typedef struct StreamSelection {
  uint32_t video_wanted;
  uint32_t audio_wanted;
  MivuChar base_name[MIVU_MAX_NAME_LENGTH + 1];
} StreamSelection;

/*
 * Start from zeros. Values that make no valid stream are repaired where they can be: the GOP length
 * is rounded down to fit the reference distance, and the bit rate is fitted to the picture size
 * (never below 900,000, but for exactly 540,000). MPEG-2 has no syntax for a coded width or height
 * that is a multiple of 4096, nor for an interlaced height of 2785 to 2800.
 */
typedef struct OpenSettings {
  uint32_t size;         /* bytes that the host filled; fields beyond count as 0 */
  uint32_t input_format; /* MIVU_INPUT_... */
  int32_t total_frames;  /* frames beyond are refused; 0 when it is not known */
  uint32_t reserved1;
  int32_t gop_length;         /* N: pictures from one I picture to the next */
  int32_t reference_distance; /* M: 1 to 3, one more than the B pictures in a row */
  uint32_t stream_kind;       /* MIVU_KIND_... */
  uint32_t reserved2;
  int32_t input_width;     /* 1 to 4095 for MPEG-1, to 16383 for MPEG-2 */
  int32_t input_height;    /* 1 to 2800 for MPEG-1, to 16383 for MPEG-2 */
  int32_t aspect_ratio;    /* MIVU_ASPECT_... */
  int32_t frame_rate_code; /* MIVU_FPS_... */
  int32_t bit_rate;        /* bit/s */
  uint32_t reserved3;
  int32_t level;        /* MIVU_LEVEL_... */
  uint32_t progressive; /* taken as set for MPEG-1 and below 400 rows */
  uint32_t reserved4;
  int32_t video_format; /* MIVU_VIDEO_FORMAT_... */
  uint32_t reserved5[3];
  int32_t display_width;  /* the stream gives the coded size as its display size, */
  int32_t display_height; /* whatever stands here */
  uint32_t top_field_first;
  uint32_t reserved6[5];
  int32_t closed_gop; /* above 0: no picture refers to another GOP */
  uint32_t reserved7[3];
  uint32_t vbr;                /* variable bit rate, for the MPEG-2 kinds */
  int32_t maximum_rate;        /* bit/s, with vbr; one to four times bit_rate */
  int32_t average_rate;        /* bit/s, with vbr; 0 stands for bit_rate */
  uint32_t audio_mode;         /* MIVU_AUDIO_STEREO and so on */
  int32_t audio_bitrate_index; /* MIVU_AUDIO_..._KBPS */
  uint32_t audio_sample_rate;  /* 32000, 44100 or 48000 */
  uint32_t reserved8[6];
  const void* user_data; /* for the video stream, or null; must not look like a start code */
  int32_t user_data_length;
} OpenSettings;

typedef struct AudioInput {
  const void* samples; /* signed 16-bit, little-endian, channels interleaved */
  uint32_t length;     /* bytes, any number */
  uint32_t reserved;
  uint32_t sample_rate; /* 32000, 44100 or 48000 changes the rate; 0 leaves it */
} AudioInput;

typedef struct MplexBuffer {
  uint8_t* destination;   /* where the pack goes; the library never advances it */
  uint32_t free_bytes;    /* lowered by the bytes copied */
  uint32_t bytes_written; /* raised by the bytes copied */
  uint8_t key_frame;      /* set when an I picture begins in the pack, never cleared */
  uint8_t reserved[3];
  int64_t pts;            /* 27 MHz ticks, written together with key_frame */
  int64_t dts;            /* likewise */
  uint32_t packs_written; /* packs copied since the open; written by every call */
} MplexBuffer;

typedef struct FrameRecord {
  uint32_t type; /* in: MIVU_WANT_...; out: MIVU_RECORD_... */
  uint32_t size; /* bytes of payload */
  uint32_t reserved1;
  uint32_t number;        /* pictures count from 0, audio records from 1 */
  uint32_t blocks_in_use; /* with MIVU_FRAME_NONE from a ring; else 0 */
  uint32_t reserved2;
  int64_t pts;   /* 27 MHz ticks */
  int64_t dts;   /* 27 MHz ticks */
  void* payload; /* in: room for MIVU_MAX_PAYLOAD_SIZE bytes */
} FrameRecord;

#pragma pack(2)

typedef struct PcmFormatRecord {
  uint16_t format_tag; /* 1: PCM */
  uint16_t channels;
  uint32_t samples_per_second;
  uint32_t bytes_per_second;
  uint16_t block_align;
} PcmFormatRecord;

#pragma pack(pop)

/* ---- Contexts -------------------------------------------------------------------------------- */

/* Returns the handle of a new context, one above the highest in use, or 0. */
MIVU_API MivuHandle MIVU_CALL MivuCreateMPEGContext(void);

/*
 * Releases a context in any state, with its threads and temporary files. Does not finish it. Calls
 * that are under way wait for the host no longer, those that wait for their turn fail, and the
 * release comes when the last returns.
 */
MIVU_API uint8_t MIVU_CALL MivuDeleteMPEGContext(MivuHandle handle);

/* ---- Modes, which the next open takes up ----------------------------------------------------- */

/* MIVU_OUTPUT_FILE by default. */
MIVU_API int32_t MIVU_CALL MivuSetOutputMode(MivuHandle handle, uint32_t mode);

/* MIVU_ENCODER_QUEUES by default. Matters with MIVU_OUTPUT_RECORDS only. */
MIVU_API int32_t MIVU_CALL MivuSetEncoderMode(MivuHandle handle, uint32_t mode);

/* MIVU_EX_... flags, none by default. */
MIVU_API int32_t MIVU_CALL MivuSetEncoderModeEx(MivuHandle handle, uint32_t flags);

/* MIVU_STOP_KEEPS_FRAMES by default. May be set at any time before the stop, and never waits. */
MIVU_API int32_t MIVU_CALL MivuSetInputMode(MivuHandle handle, uint32_t mode);

/* MIVU_AUDIO_FORMAT_LAYER2 by default. */
MIVU_API int32_t MIVU_CALL MivuSetAudioFormat(MivuHandle handle, uint32_t format);

/*
 * Codes a smaller picture than the input; 0 or more than the input leaves a dimension alone. Rows
 * are cut off at the bottom. A width that is a multiple of 16 cuts columns off at the right; any
 * other, given together with a height, takes every n-th column from the middle.
 *
 * Where the kind fixes a dimension (VideoCD, SVCD, and DVD at 360 columns or fewer), that one
 * holds. Wider input is then cut off at the right, unless a height is given together with a width
 * other than the fixed one: that takes every n-th column from the middle. So for VideoCD from 720
 * by 288, 360 by 288 keeps the picture, whereas 352 by 288 or no call at all keeps its left half.
 *
 * A stream keeps the size that it was opened with, and finishing its video forgets the setting.
 */
MIVU_API int32_t MIVU_CALL MivuSetFrameSize(MivuHandle handle, uint32_t width, uint32_t height);

/*
 * The most records in one batch of MIVU_ENCODER_QUEUES: 1 to 65535, 200 by default. The host gets a
 * batch when it is full, so 1 gives the least delay. Fails unless the output mode is
 * MIVU_OUTPUT_RECORDS. During a stream it can shorten the video batches.
 */
MIVU_API int32_t MIVU_CALL MivuSetEncoderBufferSize(MivuHandle handle, uint32_t records);

/* These four are accepted and have no effect. */
MIVU_API int32_t MIVU_CALL MivuSetMinQuant(MivuHandle handle, uint32_t quantiser);
MIVU_API int32_t MIVU_CALL MivuSetFirstColorTransferFlag(MivuHandle handle, uint32_t, uint32_t);
MIVU_API int32_t MIVU_CALL MivuImageFormat(uint32_t, uint32_t, uint32_t);
MIVU_API int32_t MIVU_CALL MivuStopLock(MivuHandle handle);

/* ---- Opening --------------------------------------------------------------------------------- */

/*
 * Starts a new stream, after silently finishing one that is still open. Fails when the settings
 * cannot be coded or a side cannot open; the data calls are then refused until an open succeeds. An
 * audio mode or sampling rate that Layer II lacks is no failure: it switches audio off. The file of
 * a program stream is created later, with its first pack.
 */
MIVU_API int32_t MIVU_CALL MivuOpenEncoder(MivuHandle handle, const StreamSelection* streams,
                                           const OpenSettings* settings);

/*
 * Copies the sequence header and a sequence extension, the latter for MPEG-1 too, into a buffer of
 * MIVU_MAX_SEQ_HDR_SIZE bytes. Needs open video.
 */
MIVU_API int32_t MIVU_CALL MivuGetSeqHdr(MivuHandle handle, uint8_t* buffer, uint32_t* length);

/*
 * Describes the PCM that the encoder expects, and sets the length to 14. Without open audio it
 * gives the rate last asked for and the channels last coded, or 0 if there were none.
 */
MIVU_API int32_t MIVU_CALL MivuGetAudioFormat(MivuHandle handle, PcmFormatRecord* format,
                                              uint32_t* length);

/* Copies the status text, which is always empty, into MIVU_STATUS_SIZE characters. */
MIVU_API void MIVU_CALL MivuGetStatus(MivuHandle handle, char* text);

/* ---- Feeding --------------------------------------------------------------------------------- */

/*
 * Sets the time of the next frame; call it before every frame. The unit is 27 MHz ticks, but 100 ns
 * with MIVU_OUTPUT_RECORDS. A negative stamp is refused. In a multiplex so is one that leaps ahead
 * of the last frame's, or at first of 0, by the whole range of the system clock (26.5 hours), or
 * lies beyond five years. For a frame that was dropped, simply leave a gap in the stamps.
 */
MIVU_API int32_t MIVU_CALL MivuSetVideoPTS(MivuHandle handle, uint32_t low, int32_t high);

/*
 * Sets the time of the next Layer II frame, in 27 MHz ticks in every output mode, and is refused
 * like a video stamp. The audio clock starts at 0 and runs on by itself. So the call is needed when
 * the video's stamps do not start near 0, or sound and picture lie that far apart.
 */
MIVU_API int32_t MIVU_CALL MivuSetAudioPTS(MivuHandle handle, uint32_t low, int32_t high);

/*
 * Sets the time of the following LPCM and AC-3 records, in 27 MHz ticks. Not negative. It may come
 * before the open, which goes back to 0 only if the stream before has used the stamp.
 */
MIVU_API int32_t MIVU_CALL MivuSetLPCMPTS(MivuHandle handle, uint32_t low, int32_t high);

/*
 * Takes one frame of the input format and size. Up to two frames are held back as B pictures and
 * coded by later calls. Fails when the frame was not taken or output was lost. After a failed write
 * the context refuses data until it is opened again. A picture too large for a record is dropped,
 * and fails this call alone.
 */
MIVU_API int32_t MIVU_CALL MivuCompressVideoFrame(MivuHandle handle, const void* frame,
                                                  uint32_t unused1, uint32_t unused2);

/*
 * Takes PCM and codes each Layer II frame of 1152 samples a channel that it completes. The rest
 * waits for the next call, and is dropped at the finish.
 *
 * After a 0 either nothing was taken, or the stream has failed and refuses all data and the video
 * and Layer II stamps until the next open, so the same input may always be offered again. Nothing
 * is taken when a ring lacks room for all of the call's records, or a queue for the first two, or
 * when the call tells of records lost on disk. A ring waits for the room, until the stream's wait
 * is ended; sound that needs more than the ring's 100 records is refused at once. The stream fails
 * when a write or memory does, and with queues when the disk falls behind in the midst of sound for
 * more than two records, which hold four seconds or more. Up to two seconds of sound always make
 * one record.
 */
MIVU_API int32_t MIVU_CALL MivuCompressAudioFrame(MivuHandle handle, const AudioInput* input,
                                                  uint32_t unused);

/*
 * MIVU_OUTPUT_RECORDS with video and audio only. Makes one record of `length` bytes of PCM, turned
 * big-endian. A 46-byte header precedes the samples in the first record of a stream. Fails when the
 * record cannot be kept, or is too long: a ring takes MIVU_MAX_PAYLOAD_SIZE bytes, a queue 99,959.
 */
MIVU_API int32_t MIVU_CALL MivuCompressAudioLPCM(MivuHandle handle, uint32_t unused,
                                                 const void* samples, int32_t length);

/*
 * MIVU_OUTPUT_RECORDS with video, audio and MIVU_AUDIO_FORMAT_AC3 only, at 32 or 48 kHz. Has the
 * external library code one record. Always reads MIVU_AC3_INPUT_SIZE bytes (1536 stereo pairs),
 * whatever the count.
 */
MIVU_API int32_t MIVU_CALL MivuCompressAudioAC3(MivuHandle handle, uint32_t unused,
                                                const int16_t* samples, uint32_t count);

/*
 * Converts a frame into the Y, Cb and Cr planes that would be coded, and codes nothing. Needs open
 * video. With W and H the coded size rounded up to multiples of 16, Y gets H rows of W bytes, and
 * Cb and Cr each H / 2 rows of W / 2 bytes.
 */
MIVU_API int32_t MIVU_CALL MivuConvertFrame(MivuHandle handle, uint8_t* const planes[3],
                                            const void* frame);

/* ---- Ending ---------------------------------------------------------------------------------- */

/*
 * Codes the held frames, ends both streams and closes the file. Fails when no stream was opened, or
 * any of it could not be written. With MIVU_OUTPUT_PACKS, go on calling MivuDoMplex until it
 * returns 0; calling this again then tells whether that was the end or a failure.
 *
 * With MIVU_OUTPUT_RECORDS finishing ends the delivery, and held frames and records not yet taken
 * are gone. To lose nothing: set MIVU_STOP_DELIVERS_FRAMES, call MivuStopTranscode, take records
 * until as many have come as MivuGetVideoNum and MivuGetAudioNum say, and then finish.
 */
MIVU_API int32_t MIVU_CALL MivuFinishEncoder(MivuHandle handle);

/* The same for one stream. They also fail when it is not open. MivuFinishEncoder must follow. */
MIVU_API int32_t MIVU_CALL MivuFinishVideo(MivuHandle handle);
MIVU_API int32_t MIVU_CALL MivuFinishAudio(MivuHandle handle);

/*
 * Ends the input of MIVU_OUTPUT_RECORDS: delivers the held frames if the input mode says so, and
 * releases the last, partly filled batches. With MIVU_ENCODER_RINGS, calling it from another thread
 * ends a compress call's wait for the host. Input that still comes is taken while there is room,
 * but no frame once held ones were delivered. Fails when a held frame could not be delivered.
 */
MIVU_API int32_t MIVU_CALL MivuStopTranscode(MivuHandle handle);

/* ---- Taking the output ----------------------------------------------------------------------- */

/*
 * MIVU_OUTPUT_PACKS. Runs one step of the multiplexer, which copies at most one pack. Returns 1
 * when another step may follow at once, and 0 when the multiplexer needs more input, has ended or
 * has failed. Always go by bytes_written: a step that returns 1 may copy nothing, and the one that
 * copies the end of the stream returns 0. With less room than a pack, nothing happens.
 */
MIVU_API int32_t MIVU_CALL MivuDoMplex(MivuHandle handle, MplexBuffer* buffer);

/* Returns the stream that the multiplexer is waiting for: MIVU_NEEDS_VIDEO or MIVU_NEEDS_AUDIO. */
MIVU_API int32_t MIVU_CALL MivuSourceRequirement(MivuHandle handle);

/*
 * MIVU_OUTPUT_RECORDS. Copies the next record of the stream that record->type asks for; pictures
 * come in coding order. Returns MIVU_FRAME_DATA, MIVU_FRAME_ERROR for a bad argument, or
 * MIVU_FRAME_NONE after waiting for up to 500 ms on a ring or 1 ms on a queue.
 */
MIVU_API int32_t MIVU_CALL MivuGetFrameData(MivuHandle handle, FrameRecord* record);

/*
 * The records produced so far, less any that a temporary file failed to give back, which also fails
 * the next feeding or ending call; 0 once the stream is finished. They fail when the flag is 0.
 */
MIVU_API int32_t MIVU_CALL MivuGetVideoNum(MivuHandle handle, uint32_t* count, uint32_t flag);
MIVU_API int32_t MIVU_CALL MivuGetAudioNum(MivuHandle handle, uint32_t* count, uint32_t flag);

/* A ring's blocks in use, the one being filled included, or a queue's batches on disk. */
MIVU_API int32_t MIVU_CALL MivuGetVideoLeftNum(MivuHandle handle, uint32_t* count);
MIVU_API int32_t MIVU_CALL MivuGetAudioLeftNum(MivuHandle handle, uint32_t* count);

/*
 * Sets each word to 1 when that stream's queue is about to use temporary files or has begun to,
 * else to 0. Once it has begun, the word stays 1 until the next open, even if the host catches up.
 * For rings both are always 0. Fails unless the output mode is MIVU_OUTPUT_RECORDS.
 */
MIVU_API int32_t MIVU_CALL MivuIsBufferFull(MivuHandle handle, uint32_t* audio_full,
                                            uint32_t* video_full);

#ifdef __cplusplus
}
#endif

#endif /* MIVU_MIVU_H */
