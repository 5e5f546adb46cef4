// A job with two boards of equal rank, `pcb_a` and `PCB_B` (the import takes `pcb_a`), under a
// job folder. Its matrix writes some LAYER blocks in mixed case with comments inside, and its
// features files state no unit (the job's eda/data, profile and tools state millimetres).
//
// pcb_a, 20 x 10 mm: copper on the left half of `top`; `gnd` a negative plane with one 2 mm
// clearance at (15, 5); the drill layer `holes` (declared only by the matrix) a 3 mm
// non-plated hole at (5, 5); R1 and R2 on top. PCB_B: `top` all copper, Q7 on top.

const PROFILE = "UNITS=MM\nS P 0\nOB 0 0 I\nOS 20 0\nOS 20 10\nOS 0 10\nOS 0 0\nOE\nSE\n";

export const TWO_STEP_MATRIX = `# Job matrix
STEP {
   COL=1
   NAME=PCB_B
}
STEP {
   COL=2
   NAME=pcb_a
}
LAYER {
   ROW=1
   CONTEXT=BOARD
   TYPE=SIGNAL
   NAME=top
   POLARITY=POSITIVE
}
Layer {
   Row=2
   Context=Board
   # a plane, drawn by its clearances
   Type=Power_Ground
   Polarity=Negative
   Name=gnd
}
LAYER {
   ROW=3
   CONTEXT=BOARD
   TYPE=SIGNAL
   NAME=bottom
}
layer {
   ; holes through every layer
   row=4
   context=board
   type=drill
   name=holes
   start_name=top
   end_name=bottom
}
`;

export const TWO_STEP_JOB: Record<string, string> = {
  "job/matrix/matrix": TWO_STEP_MATRIX,
  "job/misc/info": "JOB_NAME=two\nSAVE_APP=Hand Made 1.0\n",
  "job/steps/PCB_B/profile": PROFILE,
  "job/steps/PCB_B/eda/data": "UNITS=MM\n# PKG 0\nPKG SOT23 1 -1.5 -0.7 1.5 0.7\n",
  "job/steps/PCB_B/layers/comp_+_top/components": "UNITS=MM\n# CMP 0\nCMP 0 5 5 0 N Q7 SOT23\n",
  "job/steps/PCB_B/layers/top/features": "S P 0\nOB 0 0 I\nOS 20 0\nOS 20 10\nOS 0 10\nOS 0 0\nOE\nSE\n",
  "job/steps/pcb_a/profile": PROFILE,
  "job/steps/pcb_a/eda/data": "UNITS=MM\n# PKG 0\nPKG RES_0603 1.6 -0.8 -0.4 0.8 0.4\n",
  "job/steps/pcb_a/layers/comp_+_top/components": "UNITS=MM\n# CMP 0\nCMP 0 12 5 0 N R1 RES_0603\n# CMP 1\nCMP 0 16 8 0 N R2 RES_0603\n",
  "job/steps/pcb_a/layers/top/features": "S P 0\nOB 0 0 I\nOS 10 0\nOS 10 10\nOS 0 10\nOS 0 0\nOE\nSE\n",
  "job/steps/pcb_a/layers/gnd/features": "$0 r2000\nP 15 5 0 P 0 0\n",
  "job/steps/pcb_a/layers/bottom/features": "",
  "job/steps/pcb_a/layers/holes/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3000\n}\n",
  "job/steps/pcb_a/layers/holes/features": "$0 r3000\nP 5 5 0 P 1 0\n",
};
