#!/bin/bash
# A sweep as a Slurm array job: four tasks, each drawing one shard of the
# sweep on the 2 CPUs it is given, all adding their rows to one manifest.
# Submit from the folder the figures go into: sbatch slurm-sweep.sh
#SBATCH --job-name=kestrune-sweep
#SBATCH --array=0-3
#SBATCH --cpus-per-task=2
#SBATCH --output=sweep-%a.log
set -euo pipefail
echo "task $SLURM_ARRAY_TASK_ID of job $SLURM_ARRAY_JOB_ID on $(hostname)"
mkdir -p figures
# The renderer draws on the CPUs the task is bound to (no --threads needed);
# --resume lets a requeued or resubmitted task draw only what is not done.
kestrune-render --sweep k1=100:4000:100 --sweep n1=4,8,16 \
    --out 'figures/k{k1}-n{n1}.png' --manifest figures/manifest.csv \
    --shard "$SLURM_ARRAY_TASK_ID/4" --resume
