# Runs the game once on the real platform with SDL's disk audio driver and checks that what
# the mixer sent to the device carries sound:
#   cmake -DPROGRAM=<korvane> -DARGS="a|b" -DAUDIO_FILE=<file> [-DSPAN_MS=2000] -P check_sound_run.cmake
# The run must exit 0. The recording (32-bit float stereo at 44100 Hz, written at the pace
# of real time) stays silent while the game starts; from 0.3 s after its first sound on,
# every 0.1 s over SPAN_MS milliseconds must hold samples of at least -42 dBFS (2^-7): sound that
# goes on, not a lone cue.
if(NOT DEFINED SPAN_MS)
  set(SPAN_MS 2000)
endif()
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE "${AUDIO_FILE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk
  "SDL_DISKAUDIOFILE=${AUDIO_FILE}" ${PROGRAM} ${args}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message("${out}${err}")
if(NOT "${code}" STREQUAL "0")
  message(FATAL_ERROR "exit code ${code}, expected 0")
endif()
if(NOT EXISTS "${AUDIO_FILE}")
  message(FATAL_ERROR "no audio was written to ${AUDIO_FILE}")
endif()
file(SIZE "${AUDIO_FILE}" size)

set(bytes_per_s 352800) # 44100 frames of two 4-byte samples
set(window 4096)        # 512 frames, 11.6 ms
math(EXPR stride "${bytes_per_s} / 10")
# A sample's last byte holds its sign and the top of its exponent: at least -42 dBFS is
# 0x3c..0x7f (or 0xbc..0xff when negative).
set(loud "^......([3b][c-f]|[4-7c-f][0-9a-f])$")
function(loud_samples offset result)
  file(READ "${AUDIO_FILE}" hex OFFSET ${offset} LIMIT ${window} HEX)
  string(REGEX MATCHALL "........" samples "${hex}")
  list(FILTER samples INCLUDE REGEX "${loud}")
  list(LENGTH samples n)
  set(${result} ${n} PARENT_SCOPE)
endfunction()

set(first -1)
math(EXPR last "${size} - ${window}")
foreach(offset RANGE 0 ${last} ${stride})
  loud_samples(${offset} n)
  if(n GREATER 0)
    set(first ${offset})
    break()
  endif()
endforeach()
if(first LESS 0)
  message(FATAL_ERROR "the recording (${size} bytes) is silent throughout")
endif()
math(EXPR from "${first} + 3 * ${stride}")
math(EXPR to "${from} + ${SPAN_MS} * ${bytes_per_s} / 1000")
if(to GREATER last)
  message(FATAL_ERROR "the recording ends too soon after its first sound (${size} bytes, first sound at ${first})")
endif()
foreach(offset RANGE ${from} ${to} ${stride})
  loud_samples(${offset} n)
  if(n EQUAL 0)
    math(EXPR after_ms "(${offset} - ${first}) * 1000 / ${bytes_per_s}")
    message(FATAL_ERROR "silence ${after_ms} ms after the first sound (byte ${offset} of ${size})")
  endif()
endforeach()
file(REMOVE "${AUDIO_FILE}")
